/*
 * Collects drawing items in millimetres and replays them through cairo, with pango laying out the
 * text. Text, Rect and Line only append to the item list; WritePdf and WritePng each set up a
 * surface, scale it so that one unit is a millimetre and pass the list to the same Draw, which
 * keeps both outputs alike. Writing leaves the list unchanged, so one document can be written
 * several times. Cairo keeps its first error in the context or surface, so drawing runs unchecked
 * and Finish collects the result.
 */
#include "platform/document/PageDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, cairo and pango keep process-wide caches (fonts, patterns, the default font map) that they
// never free; the leak checker is told so, in every program that can draw a page.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib-2.0."
           "so\n"
           "leak:libgobject-2.0.so\n";
}
#endif

namespace platform {

namespace {

// 72 points and 25.4 mm both make an inch, so this is about 2.835; the 210 mm page width becomes
// about 595.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// The CJK face fontconfig offers from fonts-noto-cjk, with its Simplified Chinese forms.
constexpr const char* kFontFamily = "Noto Sans CJK SC";

// Draws the items on a cairo context whose unit is one millimetre.
void Draw(cairo_t* cr, const std::vector<PageDocument::Item>& items) {
    // Items are painted in the order they were added, so a later one covers an earlier one; a
    // background has to be added before its text.
    for (const auto& item : items) {
        cairo_set_source_rgba(cr, item.color.r, item.color.g, item.color.b, item.color.a);
        switch (item.kind) {
            case PageDocument::Item::Kind::Rect:
                cairo_rectangle(cr, item.x, item.y, item.w, item.h);
                cairo_fill(cr);
                break;
            case PageDocument::Item::Kind::Line:
                cairo_set_line_width(cr, item.lineWidthMm);
                cairo_move_to(cr, item.x, item.y);
                // For a line, w and h hold the end point, not an extent.
                cairo_line_to(cr, item.w, item.h);
                cairo_stroke(cr);
                break;
            case PageDocument::Item::Kind::Text: {
                PangoLayout* layout = pango_cairo_create_layout(cr);
                // For example, 10 pt is 10 / 2.835 = 3.53 mm, or about 3612 Pango units at 1024 to
                // the unit. The absolute size keeps Pango from applying a font resolution on top
                // of the context's scale.
                PangoFontDescription* font = pango_font_description_new();
                pango_font_description_set_family(font, kFontFamily);
                pango_font_description_set_weight(font, item.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                // Sizes are in points; the context's unit is the millimetre.
                pango_font_description_set_absolute_size(font, item.sizePt / kPointsPerMm * PANGO_SCALE);
                pango_layout_set_font_description(layout, font);
                // The layout has made its own copy of the description, so this one can go already.
                pango_font_description_free(font);
                pango_layout_set_width(layout, static_cast<int>(item.w * PANGO_SCALE));
                // Breaks between words where possible and inside a word only when it is too wide
                // for a line by itself.
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_alignment(layout,
                                           item.align == PageDocument::Align::Center  ? PANGO_ALIGN_CENTER
                                           : item.align == PageDocument::Align::Right ? PANGO_ALIGN_RIGHT
                                                                                      : PANGO_ALIGN_LEFT);
                pango_layout_set_text(layout, item.text.c_str(), static_cast<int>(item.text.size()));
                // The current point becomes the layout's top-left corner, so y is the top of the
                // text, not its baseline.
                cairo_move_to(cr, item.x, item.y);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
                break;
            }
        }
    }
}

// Ends the drawing and destroys the context, but leaves the surface to the caller, who still has
// to write it out and destroy it. The context's status must be read before the destroy; the
// surface's status is consulted only if the context had no error.
bool Finish(cairo_surface_t* surface, cairo_t* cr, std::string* error) {
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS && error) *error = cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

// A bare file name has no folder to make. The error code is dropped because a folder that is still
// missing makes cairo fail to write the file, and that failure is reported.
void MakeFolder(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
}

}  // namespace

void PageDocument::Text(double x, double y, double width, std::string text, double sizePt, Color color,
                        bool bold, Align align) {
    Item item;
    item.kind = Item::Kind::Text;
    item.x = x;
    item.y = y;
    item.w = width;
    item.text = std::move(text);
    item.sizePt = sizePt;
    item.color = color;
    item.bold = bold;
    item.align = align;
    _items.push_back(std::move(item));
}

void PageDocument::Rect(double x, double y, double w, double h, Color fill) {
    Item item;
    item.kind = Item::Kind::Rect;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.color = fill;
    _items.push_back(std::move(item));
}

// Stores the end point in w and h, which Draw reads back as coordinates.
void PageDocument::Line(double x1, double y1, double x2, double y2, double widthMm, Color color) {
    Item item;
    item.kind = Item::Kind::Line;
    item.x = x1;
    item.y = y1;
    item.w = x2;
    item.h = y2;
    item.lineWidthMm = widthMm;
    item.color = color;
    _items.push_back(std::move(item));
}

bool PageDocument::WritePdf(const std::filesystem::path& file, std::string* error) const {
    MakeFolder(file);
    cairo_surface_t* surface =
        cairo_pdf_surface_create(file.c_str(), kWidthMm * kPointsPerMm, kHeightMm * kPointsPerMm);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kPointsPerMm, kPointsPerMm);
    Draw(cr, _items);
    cairo_show_page(cr);
    const bool ok = Finish(surface, cr, error);
    // Finishing writes out the rest of the PDF, so an output error may appear only now, after
    // Finish has already succeeded; that is why the status is checked a second time.
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok && !finished && error) *error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return ok && finished;
}

bool PageDocument::WritePng(const std::filesystem::path& file, double pxPerMm, std::string* error) const {
    MakeFolder(file);
    // Adding 0.5 rounds to the nearest pixel: at 3.78 pixels per millimetre, 210 mm is 793.8 and
    // becomes 794 instead of 793.
    const int width = static_cast<int>(kWidthMm * pxPerMm + 0.5),
              height = static_cast<int>(kHeightMm * pxPerMm + 0.5);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // A new image surface starts out as zeros, which is black in RGB24, so the page is painted
    // white before any item.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, pxPerMm, pxPerMm);
    Draw(cr, _items);
    bool ok = Finish(surface, cr, error);
    if (ok) {
        const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            if (error) *error = cairo_status_to_string(status);
            ok = false;
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace platform
