#pragma once
// Reads and writes the publish records (manifest, archive) as JSON by walking their Reflect lists, with
// the strictness a published file needs: every field is required unless it is a std::optional, and a value
// of the wrong type is an error, never a default. Unknown keys are ignored, so a newer packer may add some.
// The records hold only texts, whole numbers, lists, text maps and nested records; the engine's codecs,
// which also know objects and assets, stay out of the packer and the server this way.
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class RecordJson {
  public:
    using Json = nlohmann::ordered_json;

    template <class T>
    static Json Write(const T& record) {
        return Save(record);
    }

    // False with the first problem, prefixed by the field's path ("archives[0].size: ..."), in `error`.
    template <class T>
    static bool Read(const Json& in, T& record, std::string* error) {
        std::string problem;
        Load(in, record, "", problem);
        if (problem.empty()) return true;
        if (error) *error = std::move(problem);
        return false;
    }

  private:
    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    struct SaveVisitor {
        Json& out;
        template <class F>
        void operator()(const char* name, const F& field) {
            if constexpr (IsOptional<F>::value) {
                if (field) out[name] = Save(*field);
            } else {
                out[name] = Save(field);
            }
        }
    };

    struct LoadVisitor {
        const Json& in;
        const std::string& where;
        std::string& problem;
        template <class F>
        void operator()(const char* name, F& field) {
            if (!problem.empty()) return;
            std::string path = where.empty() ? std::string(name) : where + "." + name;
            auto it = in.find(name);
            if (it == in.end()) {
                if constexpr (!IsOptional<F>::value) problem = path + ": missing";
                return;
            }
            if constexpr (IsOptional<F>::value) {
                field.emplace();
                Load(*it, *field, path, problem);
            } else {
                Load(*it, field, path, problem);
            }
        }
    };

    static Json Save(const std::string& value) { return value; }
    static Json Save(int64_t value) { return value; }
    template <class T>
    static Json Save(const std::vector<T>& list) {
        Json out = Json::array();
        for (const auto& e : list)
            out.push_back(Save(e));
        return out;
    }
    template <class Compare>
    static Json Save(const std::map<std::string, std::string, Compare>& map) {
        Json out = Json::object();
        for (const auto& [key, value] : map)
            out[key] = value;
        return out;
    }
    template <class T>
    requires requires(T& t, SaveVisitor& v) { t.Reflect(v); }
    static Json Save(const T& record) {
        Json out = Json::object();
        SaveVisitor v{out};
        const_cast<T&>(record).Reflect(v);
        return out;
    }

    static void Load(const Json& j, std::string& value, const std::string& where, std::string& problem) {
        if (!j.is_string()) {
            problem = where + ": expected a text";
            return;
        }
        value = j.get<std::string>();
    }
    static void Load(const Json& j, int64_t& value, const std::string& where, std::string& problem) {
        if (!j.is_number_integer() ||
            (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))) {
            problem = where + ": expected a whole number";
            return;
        }
        value = j.get<int64_t>();
    }
    template <class T>
    static void Load(const Json& j, std::vector<T>& list, const std::string& where, std::string& problem) {
        if (!j.is_array()) {
            problem = where + ": expected a list";
            return;
        }
        list.clear();
        list.reserve(j.size());
        for (size_t i = 0; i < j.size() && problem.empty(); ++i)
            Load(j[i], list.emplace_back(), where + "[" + std::to_string(i) + "]", problem);
    }
    template <class Compare>
    static void Load(const Json& j, std::map<std::string, std::string, Compare>& map,
                     const std::string& where, std::string& problem) {
        if (!j.is_object()) {
            problem = where + ": expected an object";
            return;
        }
        map.clear();
        for (auto it = j.begin(); it != j.end() && problem.empty(); ++it)
            Load(it.value(), map[it.key()], where + "[\"" + it.key() + "\"]", problem);
    }
    template <class T>
    requires requires(T& t, LoadVisitor& v) { t.Reflect(v); }
    static void Load(const Json& j, T& record, const std::string& where, std::string& problem) {
        if (!j.is_object()) {
            problem = (where.empty() ? std::string("the text") : where) + ": expected an object";
            return;
        }
        LoadVisitor v{j, where, problem};
        record.Reflect(v);
    }
};

}  // namespace platform
