// Text dumps of the engraver's buffers.
#include "engrave/buffer_dump.h"
#include "engrave/codes.h"

#include "engrave/editor_pane.h"
#include "engrave/layout_pane.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Formats one record into a 256-byte buffer, where vsnprintf cuts off anything longer, then
// appends it with a newline; the attribute lets the compiler check each call's arguments against
// its format.
void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    out += buf;
    out += '\n';
}

// -0.000 prints as 0.000 so that dumps compare as text.
double Z(float v)
{
    // The cut-off 0.0005 is where %.3f starts to round away from zero, so -0.0004 prints as 0.000
    // and not -0.000, while -0.0006 still prints as -0.001.
    const double d = static_cast<double>(v);
    return d > -0.0005 && d < 0.0005 ? 0.0 : d;
}

const char* Colour(uint32_t flags)
{
    // AddShape sets at most one colour bit, so the order of these tests only matters for flags
    // built elsewhere.
    if (flags & Codes::kGreen) return "green";
    if (flags & Codes::kOrange) return "orange";
    if (flags & Codes::kBrown) return "brown";
    if (flags & Codes::kBlue) return "blue";
    return "none";
}

} // namespace

std::string DumpBuffers(const Codes& c)
{
    std::string out;
    for (const auto& s : c.sheets)
        Line(out, "sheet %.3f %.3f %.3f %.3f", Z(s.x), Z(s.y), Z(s.width), Z(s.height));
    for (const auto& l : c.horizontal_lines)
        Line(out, "hline %.3f %.3f %.3f %.3f", Z(l.x0), Z(l.x1), Z(l.y), Z(l.intensity));
    for (const auto& l : c.vertical_lines)
        Line(out, "vline %.3f %.3f %.3f %.3f", Z(l.x), Z(l.y0), Z(l.y1), Z(l.alpha));
    for (const auto& q : c.grey_quads)
        Line(out, "grey %.3f %.3f %.3f %.3f %.3f", Z(q.x0), Z(q.y0), Z(q.x1), Z(q.y1), Z(q.intensity));
    for (const auto& q : c.black_quads)
        Line(out, "black %.3f %.3f %.3f %.3f", Z(q.x0), Z(q.y0), Z(q.x1), Z(q.y1));
    for (const auto& s : c.simile_slashes)
        Line(out, "slash %.3f %.3f", Z(s.x), Z(s.y));
    for (const auto& s : c.shapes)
        Line(out, "shape %u %.3f %.3f %.3f %s", s.flags & Codes::kGlyphMask, Z(s.x), Z(s.y),
            Z(s.flags & Codes::kScaled ? s.scale : 1.0f), Colour(s.flags));
    for (const auto& t : c.texts) {
        std::string text;
        // Quotes and backslashes get a backslash before them, so the quoted text field reads back
        // unambiguously.
        for (const char* p = t.text; *p; p++)
            text += (*p == '"' || *p == '\\') ? std::string("\\") + *p : std::string(1, *p);
        Line(out, "text %.3f %.3f %.6f \"%s\"", Z(t.x), Z(t.y), static_cast<double>(t.scale), text.c_str());
    }
    return out;
}

std::string DumpEditor()
{
    // Only the glyph tables are loaded, which need no GL, so the dump also works in ludra-convert
    // and in tests.
    if (codes.glyphs.empty()) codes.LoadGlyphs();
    const bool was_open = codes.pdf_open;
    // With pdf_open set, the thin-line and pixel-snapping branches are skipped, so lines are
    // stored at true thickness whatever sx and sy are; the caller's setting is restored
    // afterwards.
    codes.pdf_open = true;
    const float total = ComputeEditorTotalWidth();
    FillEditorMusicBuffers({ -1e6f, 1e6f, 1e3f, -1e3f, 1000, 1000 }, total, {}, 0);
    codes.pdf_open = was_open;
    return DumpBuffers(codes);
}

std::string DumpPages()
{
    if (codes.glyphs.empty()) codes.LoadGlyphs();
    const bool was_open = codes.pdf_open;
    codes.pdf_open = true;
    std::string out;
    int page = 0;
    // Called once per filled page, numbering pages from 1 and dumping the buffers as they stand at
    // that moment.
    FillLayoutPages([&] {
        Line(out, "page %d", ++page);
        out += DumpBuffers(codes);
    });
    codes.pdf_open = was_open;
    return out;
}
