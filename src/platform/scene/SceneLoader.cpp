/*
 * Builds detached object trees from JSON or from live objects, in two passes. The first makes the
 * objects and components and notes which components still wait for their fields; the second loads
 * the fields, when every object exists, so a reference may name an object that comes later. An
 * entry that names a template is first expanded into merged JSON. BuildScene keeps parsed
 * documents and their expansions for the next build, while Clone copies fields through the same
 * Save and Load operations. A build from JSON that meets an error returns the errors and no
 * objects.
 */
#include "platform/scene/SceneLoader.h"

#include <list>
#include <map>
#include <memory>

#include "platform/assets/Resources.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {
namespace {

// Assets named by a file come from its own source (an archive), else from the app's built-in assets, so a
// scene in a package can use the shared templates and pictures.
std::shared_ptr<Asset> LoadFrom(AssetSource* source, const std::string& name, const std::type_info& type) {
    std::shared_ptr<Asset> asset = source ? source->LoadAsset(name, type) : nullptr;
    if (!asset) {
        Resources* builtin = Resources::CurrentOrNull();
        // The comparison keeps the built-in assets from being asked twice for the same missing
        // name.
        if (builtin && source != builtin) asset = builtin->LoadAsset(name, type);
    }
    return asset;
}

// A component made in the first pass, to be filled in the second. The pointers are not owned: the
// component and templateRoot belong to the tree being built, and the type info belongs to the
// registry.
struct Pending {
    Component* component;
    const Json* spec;  // in the scene's document, or in one of the expanded specs kept beside it
    std::string path;
    const ComponentTypeInfo* info;
    GameObject* templateRoot;  // what "~" means in this component's references
};

// Resolves the references and asset names of a file against the trees just built from it. Null is
// a valid "nothing"; a value of another wrong kind, or a name that is not found, is an error and
// so fails the build.
class FileContext : public FieldContext {
  public:
    FileContext(const std::vector<std::unique_ptr<GameObject>>& roots, AssetSource* source)
        : _roots(roots), _source(source) {
        strict = true;
    }
    bool SupportsReferences() const override { return true; }

    GameObject* LoadReference(const Json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_string()) {
            Error("expected an object path");
            return nullptr;
        }
        std::string path = value.get<std::string>();
        if (path == "~" || path.starts_with("~/")) {
            GameObject* found = nullptr;
            // "~" is the template's root itself; for "~/Icon" the first two characters are cut and
            // "Icon" is looked up below it. Outside a template templateRoot is null, so both forms
            // are errors.
            if (templateRoot) found = path == "~" ? templateRoot : templateRoot->Find(path.substr(2));
            if (!found) Error("no object at path '" + path + "' inside the template");
            return found;
        }
        std::string_view rest = path;
        // "Menu/Panel/Title" splits into the root name "Menu" and the rest "Panel/Title". Without
        // a slash the whole path is the root name.
        size_t slash = rest.find('/');
        std::string_view rootName = rest.substr(0, slash);
        for (auto& root : _roots) {
            if (root->name() != rootName) continue;
            GameObject* found =
                slash == std::string_view::npos ? root.get() : root->Find(rest.substr(slash + 1));
            // Roots may share a name, so a miss under one goes on to the next of that name.
            if (found) return found;
        }
        Error("no object at path '" + path + "'");
        return nullptr;
    }

    Json SaveReference(const GameObject* object, const Component*) override {
        return object ? Json(object->Path()) : Json(nullptr);
    }

    std::shared_ptr<Asset> LoadAsset(const Json& value, const std::type_info& type) override {
        if (value.is_null()) return nullptr;
        if (!value.is_string()) {
            Error("expected an asset name");
            return nullptr;
        }
        auto asset = LoadFrom(_source, value.get<std::string>(), type);
        if (!asset) Error("no asset named '" + value.get<std::string>() + "'");
        return asset;
    }

    // Set again by BuildWith before each component is loaded, as "~" means a different object from
    // one template to the next.
    GameObject* templateRoot = nullptr;

  private:
    // A reference to the result's own list, so that list must stay in place and complete while
    // fields load.
    const std::vector<std::unique_ptr<GameObject>>& _roots;
    AssetSource* _source;
};

// Carries object references and assets through JSON as positions in two tables: saving appends the
// pointer and writes its index, loading reads the pointer back. The third object saved becomes 2.
// One context serves a whole clone, so indexes go on counting from component to component and
// never clash.
class CloneContext : public FieldContext {
  public:
    std::vector<const GameObject*> objects;
    std::vector<std::shared_ptr<Asset>> assets;
    // Must hold the whole copied tree before the first field is loaded, or a reference to a part
    // not yet copied would keep pointing at the original.
    std::map<const GameObject*, GameObject*> copies;

    bool SupportsReferences() const override { return true; }
    Json SaveReference(const GameObject* object, const Component*) override {
        if (!object) return nullptr;
        objects.push_back(object);
        return objects.size() - 1;
    }
    GameObject* LoadReference(const Json& value) override {
        // Null, saved for "no object", is not an unsigned number and ends here too.
        if (!value.is_number_unsigned() || value.get<size_t>() >= objects.size()) return nullptr;
        const GameObject* original = objects[value.get<size_t>()];
        auto it = copies.find(original);
        // A reference inside the cloned tree moves to the copy; one that leads out of it keeps its
        // original target.
        return it != copies.end() ? it->second : const_cast<GameObject*>(original);
    }
    Json SaveAsset(const std::shared_ptr<Asset>& asset) override {
        if (!asset) return nullptr;
        assets.push_back(asset);
        return assets.size() - 1;
    }
    std::shared_ptr<Asset> LoadAsset(const Json& value, const std::type_info&) override {
        if (!value.is_number_unsigned() || value.get<size_t>() >= assets.size()) return nullptr;
        // The copy shares the asset with the original; nothing is loaded again.
        return assets[value.get<size_t>()];
    }
};

}  // namespace

// Gathers the loader's direct work on GameObject's private members. The active flag and the parent
// link are written straight to the fields, as the trees are still detached and Instantiate
// activates them later.
class SceneLoaderAccess {
  public:
    static std::unique_ptr<GameObject> Make(std::string name) {
        return GameObject::MakeDetached(std::move(name));
    }
    static void SetActiveSelf(GameObject* o, bool active) { o->_activeSelf = active; }
    // Sets both sides of the link together: the parent's list owns the child, the child's pointer
    // back does not own.
    static void AddChild(GameObject* parent, std::unique_ptr<GameObject> child) {
        child->_parent = parent;
        parent->_children.push_back(std::move(child));
    }
    static Component* Attach(GameObject* o, std::unique_ptr<Component> c) {
        Component* raw = c.get();
        o->AttachComponentRaw(std::move(c));
        return raw;
    }
    static Transform* SetTransform(GameObject* o, std::unique_ptr<Component> c) {
        auto* t = dynamic_cast<Transform*>(c.get());
        // On a component that is no transform nothing changes, and the component is freed with
        // `c`.
        if (!t) return nullptr;
        c.release();
        // The old transform's local values are read before reset replaces it.
        t->CopyLocalFrom(*o->transform());
        o->_transform.reset(t);
        o->AttachTransform(t);
        return t;
    }
};

namespace {

// The depth grows by one for each template that is based on another and for each level of
// children. A template that contains itself, directly or through a child, thus ends in an error
// and not in endless recursion. Depths 0 to 7 may expand.
constexpr int kMaxTemplateDepth = 8;

// Gives the first component of the type. The pointer leads into the object's list, so it must be
// used before anything is appended there.
Json* FindComponentSpec(Json& object, const std::string& type) {
    auto it = object.find("components");
    if (it == object.end() || !it->is_array()) return nullptr;
    for (auto& c : *it)
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// Goes down one name at a time: "Panel/Title" takes the child "Panel", then its child "Title", the
// first match at each level. An empty path gives the object itself. Children that name a template
// are not expanded yet at this point, so a path cannot reach into what that template will bring.
Json* FindChildSpec(Json& object, std::string_view path) {
    Json* current = &object;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        auto kids = current->find("children");
        if (kids == current->end() || !kids->is_array()) return nullptr;
        Json* next = nullptr;
        for (auto& k : *kids)
            if (k.is_object() && k.value("name", "") == part) {
                next = &k;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return current;
}

void MergeComponent(Json& into, const Json& overrides) {
    for (auto& [key, value] : overrides.items())
        if (key != "type") into[key] = value;
}

// One template an expansion was made from: where it was looked up, by which name, and what was found.
struct TemplateUse {
    AssetSource* source;
    std::string name;
    std::shared_ptr<Asset> asset;
};

// An object entry that names a template becomes the template's tree with the entry's changes laid over it:
// its own components field by field, descendants' components through "set", extra children appended.
std::optional<Json> ExpandTemplate(const Json& spec, AssetSource* source, const std::string& where, int depth,
                                   std::vector<std::string>& errors, std::vector<TemplateUse>& uses) {
    auto fail = [&](const std::string& msg) -> std::optional<Json> {
        errors.push_back(where + ": " + msg);
        return std::nullopt;
    };
    // The callers have checked that the key is there, which reading a const JSON object by key
    // requires.
    if (!spec["template"].is_string()) return fail("'template' must be a template name");
    if (depth >= kMaxTemplateDepth) return fail("templates nest too deeply");
    std::string name = spec["template"].get<std::string>();
    auto asset = std::dynamic_pointer_cast<TemplateAsset>(LoadFrom(source, name, typeid(TemplateAsset)));
    if (!asset) return fail("no template named '" + name + "'");
    // Recorded before the inner template is expanded, which puts the outermost first; Expand reads
    // the build's source from that front entry.
    uses.push_back({source, name, asset});
    // A copy, so the changes laid over it never reach the asset, which other entries share.
    Json merged = asset->root();
    if (merged.is_object() && merged.contains("template")) {
        // The inner name is looked up where this template came from, not where the outer entry
        // did, so a template finds its neighbours wherever it is used.
        auto inner = ExpandTemplate(merged, asset->source(), where, depth + 1, errors, uses);
        if (!inner) return std::nullopt;
        merged = std::move(*inner);
    }
    if (!merged.is_object()) return fail("template '" + name + "' is not an object");
    merged.erase("template");
    for (auto& [key, value] : spec.items()) {
        // The marker can already be here when BuildWith builds a lone template that is based on
        // another; it is set again at the end.
        if (key == "template" || key == "$templateRoot") continue;
        if (key == "name" || key == "active" || key == "tag") {
            // Taken over unchecked; BuildObject checks the kinds of these values.
            merged[key] = value;
        } else if (key == "components") {
            if (!value.is_array()) return fail("'components' must be a list");
            for (auto& c : value) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return fail("a component needs a \"type\"");
                if (Json* existing = FindComponentSpec(merged, c["type"].get<std::string>())) {
                    MergeComponent(*existing, c);
                } else {
                    // When the template has no components, the key is created as null and the
                    // append turns it into a list. The same holds for children below.
                    merged["components"].push_back(c);
                }
            }
        } else if (key == "set") {
            if (!value.is_object()) return fail("'set' must map child paths to components");
            for (auto& [childPath, comps] : value.items()) {
                Json* child = FindChildSpec(merged, childPath);
                if (!child) return fail("template '" + name + "' has no child '" + childPath + "'");
                if (!comps.is_object()) return fail("'set' of '" + childPath + "' must map types to fields");
                for (auto& [type, fields] : comps.items()) {
                    // "set" only changes components the child already lists; unlike "components",
                    // it never adds one.
                    Json* comp = FindComponentSpec(*child, type);
                    if (!comp) return fail("'" + childPath + "' has no " + type);
                    if (!fields.is_object()) return fail("fields of " + type + " must be an object");
                    MergeComponent(*comp, fields);
                }
            }
        } else if (key == "children") {
            if (!value.is_array()) return fail("'children' must be a list");
            for (auto& c : value)
                merged["children"].push_back(c);
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    // Tells BuildObject that this object is what "~" means for itself and everything below it.
    merged["$templateRoot"] = true;
    return merged;
}

// The template expansions a build of a kept document made, in the order the build asked for them. A later
// build of the same document takes each again while its spec is the same node and every template it was
// made from still resolves to the same asset (held here, so the unloading of unused assets keeps them):
// the page's templates are then neither read again nor merged again. Any difference drops that expansion
// and all after it, since their specs may lie inside it.
struct Expansion {
    // Compared by address, never by content.
    const Json* spec;
    std::vector<TemplateUse> uses;  // outermost first, looked up in the build's source
    // Held here so that the nodes inside it keep their addresses from one build to the next, as a
    // later entry's spec may be one of them.
    std::shared_ptr<const Json> result;
};
struct ExpansionMemo {
    std::vector<Expansion> made;
    size_t next = 0;  // the build's position in `made`
};

// Looks each template up again and compares pointers, so one that was loaded anew counts as
// changed even if its content is equal.
bool StillResolves(const Expansion& e) {
    for (const TemplateUse& use : e.uses)
        if (LoadFrom(use.source, use.name, typeid(TemplateAsset)) != use.asset) return false;
    return true;
}

// What a build leaves for its second pass: the components waiting for their fields, and the specs expanded
// from templates, which those fields point into (held, so that they outlive the pass).
struct Building {
    std::vector<Pending> pending;
    std::vector<std::shared_ptr<const Json>> expanded;
    // Null when the document is not kept between builds.
    ExpansionMemo* memo = nullptr;
};

// Takes the next kept expansion if it still fits, else makes a new one. With three kept and the
// second one's template changed, the first is reused, the list is cut to length 1, and the other
// two are made again and appended.
std::shared_ptr<const Json> Expand(const Json& given, AssetSource* source, const std::string& where,
                                   int depth, Building& building, std::vector<std::string>& errors) {
    ExpansionMemo* memo = building.memo;
    if (memo && memo->next < memo->made.size()) {
        const Expansion& e = memo->made[memo->next];
        // The front entry exists because only successful expansions are kept, and each has
        // recorded at least its own template.
        if (e.spec == &given && e.uses.front().source == source && StillResolves(e)) {
            ++memo->next;
            return e.result;
        }
        memo->made.resize(memo->next);
    }
    std::vector<TemplateUse> uses;
    auto expanded = ExpandTemplate(given, source, where, depth, errors, uses);
    // A failure is not kept; its error makes the whole build fail.
    if (!expanded) return nullptr;
    auto result = std::make_shared<const Json>(std::move(*expanded));
    if (memo) {
        memo->made.push_back({&given, std::move(uses), result});
        ++memo->next;
    }
    return result;
}

// Makes one object with its components and children, and notes each component in building.pending.
// Most errors are recorded and the work goes on, so one build reports as many as it can. Null is
// returned only before this object has noted a component, so pending never points into a dropped
// object.
std::unique_ptr<GameObject> BuildObject(const Json& given, const std::string& parentPath,
                                        std::string_view file, AssetSource* source, GameObject* templateRoot,
                                        int depth, Building& building, std::vector<std::string>& errors) {
    auto err = [&](const std::string& path, const std::string& msg) {
        errors.push_back(std::string(file) + ": " + (path.empty() ? "" : path + ": ") + msg);
    };
    if (!given.is_object()) {
        err(parentPath, "an object must be a JSON object");
        return nullptr;
    }
    // The object's own spec, read in place; a template's is expanded into a tree of its own.
    const Json* specIn = &given;
    if (given.contains("template")) {
        std::string where = std::string(file) + ": " + (parentPath.empty() ? "" : parentPath + "/") +
                            given.value("name", "GameObject");
        auto expanded = Expand(given, source, where, depth, building, errors);
        if (!expanded) return nullptr;
        // The pointer is to the JSON, not to the list's element, so it survives the growth of the
        // list.
        specIn = building.expanded.emplace_back(std::move(expanded)).get();
    }
    const Json& spec = *specIn;
    std::string name = "GameObject";
    if (auto it = spec.find("name"); it != spec.end()) {
        if (it->is_string()) {
            name = it->get<std::string>();
        } else {
            err(parentPath, "'name' must be a text");
        }
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    auto object = SceneLoaderAccess::Make(name);
    // Passed on by value: a nested template replaces it for its own subtree, while the siblings
    // keep the outer one.
    if (spec.contains("$templateRoot")) templateRoot = object.get();
    for (auto& [key, value] : spec.items()) {
        if (key == "name" || key == "$templateRoot") continue;
        if (key == "tag") {
            if (value.is_string()) {
                object->SetTag(value.get<std::string>());
            } else {
                err(path, "'tag' must be a text");
            }
        } else if (key == "active") {
            if (value.is_boolean()) {
                SceneLoaderAccess::SetActiveSelf(object.get(), value.get<bool>());
            } else {
                err(path, "'active' must be true or false");
            }
        } else if (key != "components" && key != "children") {
            err(path, "unknown key '" + key + "'");
        }
    }
    if (auto it = spec.find("components"); it != spec.end()) {
        if (!it->is_array()) {
            err(path, "'components' must be a list");
        } else {
            bool hasTransform = false;
            for (auto& comp : *it) {
                if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string()) {
                    err(path, "a component needs a \"type\"");
                    continue;
                }
                std::string type = comp["type"].get<std::string>();
                const ComponentTypeInfo* info = ComponentRegistry::Find(type);
                if (!info) {
                    err(path, "unknown component type '" + type + "'");
                    continue;
                }
                Component* c = nullptr;
                if (info->isTransform) {
                    // NOTE: a second one would replace the first, which is already waiting for its fields.
                    if (hasTransform) {
                        err(path, type + ": an object has one transform");
                        continue;
                    }
                    hasTransform = true;
                    // A new object already has a plain Transform, which is used as it is; another
                    // transform type takes its place.
                    c = type == "Transform" ? object->transform()
                                            : SceneLoaderAccess::SetTransform(object.get(), info->create());
                } else {
                    c = SceneLoaderAccess::Attach(object.get(), info->create());
                }
                // Read in this pass because it belongs to the component itself and not to the
                // type's reflected fields.
                if (auto en = comp.find("enabled"); en != comp.end()) {
                    if (en->is_boolean()) {
                        c->SetEnabled(en->get<bool>());
                    } else {
                        err(path, type + ": 'enabled' must be true or false");
                    }
                }
                // The spec's address stays valid until the second pass: it lies in the caller's
                // document or in building.expanded.
                building.pending.push_back({c, &comp, path, info, templateRoot});
            }
        }
    }
    if (auto it = spec.find("children"); it != spec.end()) {
        if (!it->is_array()) {
            err(path, "'children' must be a list");
        } else {
            // A child that fails is left out and its siblings are still built, for the sake of
            // their errors.
            for (auto& child : *it)
                if (auto built =
                        BuildObject(child, path, file, source, templateRoot, depth + 1, building, errors))
                    SceneLoaderAccess::AddChild(object.get(), std::move(built));
        }
    }
    return object;
}

}  // namespace

namespace {

// A list holds the roots of a scene; anything else is taken as one template. The memo, when there
// is one, must belong to the same document as `objects`.
SceneLoader::Result BuildWith(const Json& objects, std::string_view file, AssetSource* source,
                              ExpansionMemo* memo) {
    SceneLoader::Result result;
    Building building;
    building.memo = memo;
    // Kept expansions are matched in order, so each build starts again from the first.
    if (memo) memo->next = 0;
    auto buildOne = [&](const Json& spec, bool isTemplate) {
        const Json* root = &spec;
        if (isTemplate && spec.is_object()) {
            // Marked on a copy, as the template's own JSON must stay unchanged; the copy is held
            // until the fields are loaded.
            auto marked = std::make_shared<Json>(spec);
            (*marked)["$templateRoot"] = true;
            root = building.expanded.emplace_back(std::move(marked)).get();
        }
        if (auto o = BuildObject(*root, "", file, source, nullptr, 0, building, result.errors))
            result.roots.push_back(std::move(o));
    };
    if (objects.is_array()) {
        for (auto& spec : objects)
            buildOne(spec, false);
    } else {
        buildOne(objects, true);
    }
    // From here on the list of roots is complete, so any path in the file can be resolved.
    FileContext ctx(result.roots, source);
    for (auto& p : building.pending) {
        // Gives the context the place for its messages, in the form "file: Menu/Title: Type".
        ctx.location = std::string(file) + ": " + p.path + ": " + p.info->name;
        ctx.templateRoot = p.templateRoot;
        std::vector<std::string> consumed;
        p.info->Load(*p.component, *p.spec, ctx, consumed);
        // "type" and "enabled" were used in the first pass, so they are named here as known.
        ReportUnknownKeys(*p.spec, consumed, {"type", "enabled"}, ctx);
    }
    for (auto& e : ctx.errors)
        result.errors.push_back(e);
    if (!result.ok()) {
        // All or nothing: the objects are freed, and the next build of this document expands its
        // templates anew.
        result.roots.clear();
        if (memo) memo->made.clear();
    }
    return result;
}

}  // namespace

SceneLoader::Result SceneLoader::Build(const Json& objects, std::string_view file, AssetSource* source) {
    // No memo: kept specs are known by address, and nothing here holds the caller's JSON until a
    // later build.
    return BuildWith(objects, file, source, nullptr);
}

namespace {

// Scene documents parsed lately, by file and whole text: the pages a user goes back and forth between (the
// home page after each training, the login page after a logout) are built again from the document without
// parsing its text again. Only valid documents are kept; the build never changes them.
struct ParsedScene {
    std::string file, text;
    // Shared, so a build can hold the document even after it has left the list.
    std::shared_ptr<const Json> doc;
    // Kept and dropped together with the document, since its entries point into it.
    std::shared_ptr<ExpansionMemo> expansions = std::make_shared<ExpansionMemo>();
};
// A list, so that moving an entry to the front copies no text and leaves the other entries in
// place.
std::list<ParsedScene>& ParsedScenes() {
    static std::list<ParsedScene> parsed;  // most recently used first
    return parsed;
}

}  // namespace

// Lets go of the kept expansions too, and with them the template assets they held.
void SceneLoader::ForgetParsedScenes() {
    ParsedScenes().clear();
}

SceneLoader::Result SceneLoader::BuildScene(std::string_view text, std::string_view file,
                                            AssetSource* source) {
    std::list<ParsedScene>& parsed = ParsedScenes();
    // References of this build's own, which keep both alive until it ends even if the list changes
    // meanwhile.
    std::shared_ptr<const Json> doc;
    std::shared_ptr<ExpansionMemo> expansions;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        // The whole text is compared, so a file whose content changed under the same name is
        // parsed again.
        if (it->file == file && it->text == text) {
            parsed.splice(parsed.begin(), parsed, it);
            doc = it->doc;
            expansions = it->expansions;
            break;
        }
    }
    if (!doc) {
        // Parsed without exceptions: broken text gives a discarded value, which the check below
        // turns into an error.
        auto fresh = std::make_shared<Json>(Json::parse(text, nullptr, false));
        const Json& j = *fresh;
        auto fail = [&](std::string message) {
            Result r;
            r.errors.push_back(std::string(file) + ": " + std::move(message));
            return r;
        };
        if (j.is_discarded() || !j.is_object()) return fail("not a valid scene file (JSON object expected)");
        for (auto& [key, value] : j.items()) {
            (void)value;
            if (key != "objects") return fail("unknown key '" + key + "'");
        }
        if (auto found = j.find("objects"); found != j.end() && !found->is_array())
            return fail("'objects' must be a list");
        doc = fresh;
        parsed.push_front({std::string(file), std::string(text), doc});
        expansions = parsed.front().expansions;
        // The last entry is the one unused for longest.
        if (parsed.size() > kParsedScenes) parsed.pop_back();
    }
    static const Json kNone = Json::array();
    auto found = doc->find("objects");
    // A document without "objects" is an empty scene, not an error. Both choices are const
    // objects, so the document's own list is passed and not a copy, which the match by address in
    // Expand depends on.
    return BuildWith(found != doc->end() ? *found : kNone, file, source, expansions.get());
}

// Needs a non-null original. The copy function builds the whole tree and fills ctx.copies, then
// the loop over the pairs moves the fields across. Unlike a build from JSON, the result keeps its
// root beside any errors, and the caller decides what to do with it.
SceneLoader::Result SceneLoader::Clone(GameObject* original) {
    Result result;
    CloneContext ctx;
    struct Pair {
        Component* from;
        Component* to;
        const ComponentTypeInfo* info;
    };
    std::vector<Pair> pairs;
    std::function<std::unique_ptr<GameObject>(GameObject*)> copy = [&](GameObject* from) {
        auto to = SceneLoaderAccess::Make(from->name());
        to->SetTag(from->tag());
        SceneLoaderAccess::SetActiveSelf(to.get(), from->activeSelf());
        ctx.copies[from] = to.get();
        // Read through a reference to the base, typeid gives the actual transform type.
        const Transform& transform = *from->transform();
        if (auto* info = ComponentRegistry::Find(typeid(transform)); info && info->name != "Transform")
            SceneLoaderAccess::SetTransform(to.get(), info->create());
        // Noted after the replacement above, so that the pair holds the transform the copy ends up
        // with.
        if (auto* info = ComponentRegistry::Find(typeid(transform)))
            pairs.push_back({from->transform(), to->transform(), info});
        for (auto& c : from->components()) {
            const Component& component = *c;
            auto* info = ComponentRegistry::Find(typeid(component));
            if (!info) {
                // The walk goes on, so each unregistered component in the tree is reported.
                result.errors.push_back(from->Path() + ": component type is not registered");
                continue;
            }
            Component* made = SceneLoaderAccess::Attach(to.get(), info->create());
            if (!c->enabled()) made->SetEnabled(false);
            pairs.push_back({c.get(), made, info});
        }
        for (size_t i = 0; i < from->childCount(); ++i)
            SceneLoaderAccess::AddChild(to.get(), copy(from->GetChild(i)));
        return to;
    };
    result.roots.push_back(copy(original));
    for (auto& p : pairs) {
        Json fields = p.info->Save(*p.from, ctx);
        // Filled but not checked: the keys come from Save of the same type, so none can be
        // unknown.
        std::vector<std::string> consumed;
        p.info->Load(*p.to, fields, ctx, consumed);
    }
    for (auto& e : ctx.errors)
        result.errors.push_back(e);
    return result;
}

}  // namespace platform
