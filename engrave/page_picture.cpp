// See page_picture.h. Each page's records are collected first (a crop needs their extent, an SVG the glyphs
// it defines), then drawn or written by the pictures module (picture_module.h).
#include "engrave/page_picture.h"
#include "platform/errors.h"

#include "data/glyph_data.h"
#include "engrave/codes.h"
#include "engrave/layout_pane.h"
#include "engrave/picture_module.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/redraw.h"

#include <algorithm>
#include <functional>
#include <memory>

// Looks up the pictures module's call table through ModuleCalls. A null result leaves the reason
// in *why, which OpenPictureWriter hands on as the export's error.
const PictureCalls* PictureModule(std::string* why)
{
    static constexpr ModuleInfo kInfo { "libludra-pictures.so", "ludra_picture_calls", "pictures",
        "the packages libcairo2 and libfreetype6" };
    return ModuleCalls<PictureCalls>(kInfo, why);
}

// The music's extent: lines, slashes and glyphs (not the page's texts), with a margin.
PageBox MusicBox(const std::vector<PageRecord>& records, const unsigned char* const* outlines)
{
    // The box starts inverted, with x0 above x1, so the first point added sets every side. If no
    // record adds a point, x0 stays greater than x1, which the test below catches.
    PageBox b { 1e9, 1e9, -1e9, -1e9 };
    // Widens the box to take in a point padded by pad on every side. A stroked line's points are
    // padded by half its width, so the stroke's edge lies inside the box.
    const auto add = [&](double x, double y, double pad) {
        b.x0 = std::min(b.x0, x - pad), b.x1 = std::max(b.x1, x + pad);
        b.y0 = std::min(b.y0, y - pad), b.y1 = std::max(b.y1, y + pad);
    };
    for (const PageRecord& r : records) {
        if (r.kind == PageRecord::Line || r.kind == PageRecord::Polyline || r.kind == PageRecord::Quad) {
            // A Line record holds two points in v, a Polyline three and a Quad four, as x, y
            // pairs. A Quad's width is 0, so its corners are added unpadded.
            const int points = r.kind == PageRecord::Line ? 2 : r.kind == PageRecord::Polyline ? 3 : 4;
            for (int i = 0; i < points; i++)
                add(r.v[2 * i], r.v[2 * i + 1], r.width / 2);
        } else if (r.kind == PageRecord::Glyph) {
            // A Glyph record's v is {sx, sy, x, y}: the outline's own box is scaled by sx and sy
            // and moved to (x, y).
            const GlyphBox g = OutlineBox(outlines[r.glyph]);
            add(r.v[2] + g.x0 * r.v[0], r.v[3] + g.y0 * r.v[1], 0);
            add(r.v[2] + g.x1 * r.v[0], r.v[3] + g.y1 * r.v[1], 0);
        }
    }
    // A page with no music gives the default PageBox, the whole page, so cropping an empty page
    // still yields a picture.
    if (b.x0 > b.x1) return PageBox {};
    // Example: a line from (100, 200) to (300, 200) of width 2 gives 99..301 by 199..201, and with
    // the margin 89..311 by 189..211, each side held inside the page.
    constexpr double kMargin = 10;
    return { std::max(0.0, b.x0 - kMargin), std::max(0.0, b.y0 - kMargin), std::min(kPageWidthPt, b.x1 + kMargin),
        std::min(kPageHeightPt, b.y1 + kMargin) };
}

namespace {

// The pictures module's writer for one export, with the page font.
struct PictureWriter {
    const PictureCalls* calls;
    void* writer;
    // The writer is opened at once with the page font and the glyph outlines, and closed by the
    // destructor. Copying is deleted so that close runs once per open.
    explicit PictureWriter(const PictureCalls* module)
        : calls(module)
        , writer(module->open(codes.pdf_font_path.c_str(), music_glyph_outlines))
    {
    }
    ~PictureWriter() { calls->close(writer); }
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;
};

std::unique_ptr<PictureWriter> OpenPictureWriter(std::string* error)
{
    // Gives null when the module cannot be loaded, with the reason in *error.
    const PictureCalls* calls = PictureModule(error);
    return calls ? std::make_unique<PictureWriter>(calls) : nullptr;
}

// Every page's records, in page order; with only_page (from 0), that page's alone (the others empty).
std::vector<std::vector<PageRecord>> RecordPages(int only_page = -1)
{
    std::vector<std::vector<PageRecord>> pages;
    // pdf_open is set for the walk and put back afterwards, so the pane's own drawing keeps its
    // setting.
    const bool was_open = codes.pdf_open;
    codes.pdf_open = true; // true line thicknesses, as in the PDF
    // Runs once for each page the layout fills. The engraver's buffers then hold that page, and a
    // RecordingCanvas turns them into records.
    const std::function<void()> emit = [&pages] {
        RecordingCanvas canvas;
        codes.DrawBuffersTo(canvas);
        pages.push_back(std::move(canvas.records));
    };
    // A page in range is filled alone. Its records come back as pages[0] and are moved to its
    // index among empty pages, so indices stay page numbers.
    if (only_page >= 0 && only_page < LayoutPageCount()) {
        FillLayoutPages(emit, only_page);
        std::vector<PageRecord> page = pages.empty() ? std::vector<PageRecord> {} : std::move(pages[0]);
        pages.assign(static_cast<size_t>(LayoutPageCount()), {});
        pages[static_cast<size_t>(only_page)] = std::move(page);
    } else if (only_page < 0) {
        FillLayoutPages(emit);
    } else {
        pages.assign(static_cast<size_t>(LayoutPageCount()), {});
    }
    codes.pdf_open = was_open;
    RequestRedraw(kLayoutPane); // the pane's buffers were used for the pages
    return pages;
}

} // namespace

bool ExportPagePictures(
    const std::string& path, const PagePictureOptions& options, std::vector<std::string>* written, std::string* error)
{
    // FileTypeOfPath gives the index of the matching entry: 0 for PNG, 1 for SVG, negative for
    // neither.
    const int type = FileTypeOfPath(path, { { "PNG", { "png" } }, { "SVG", { "svg" } } });
    if (type < 0) {
        return Fail(error, "a picture is a .png or .svg file");
    }
    // options.page 0 passes -1, which records every page; page 3 passes 2, which records only the
    // third.
    const std::vector<std::vector<PageRecord>> pages = RecordPages(options.page - 1); // only the page asked for
    // Example: asking for page 5 of a three-page song gets back three empty pages, so the message
    // reads "there is no page 5 (the song has 3)".
    if (options.page < 0 || options.page > static_cast<int>(pages.size())) {
        if (error)
            *error = "there is no page " + std::to_string(options.page) + " (the song has "
                + std::to_string(pages.size()) + ")";
        return false;
    }
    const std::unique_ptr<PictureWriter> writer = OpenPictureWriter(error);
    if (!writer) return false;
    for (size_t i = 0; i < pages.size(); i++) {
        // When one page is asked for, the others are skipped; their records are empty anyway.
        if (options.page && static_cast<int>(i) + 1 != options.page) continue;
        const PageBox box = options.crop ? MusicBox(pages[i], music_glyph_outlines) : PageBox {};
        // A width fits the box into that many pixels, so with crop it applies to the music alone.
        // Otherwise the scale is dpi over 72 points per inch: 150 dpi gives about 2.083 pixels per
        // point.
        const double scale = options.width > 0 ? options.width / (box.x1 - box.x0) : options.dpi / 72;
        std::string bytes;
        if (type == 1)
            bytes = writer->calls->svg(writer->writer, pages[i], box, scale, options.svg_text);
        else if (!writer->calls->png(writer->writer, pages[i], box, scale, kMaxPagePixels, bytes, error))
            return false;
        // When every page is written, "song.png" becomes "song-1.png", "song-2.png" and so on.
        // When one page is asked for, the path is used as given.
        const size_t dot = path.find_last_of('.');
        const std::string file
            = options.page ? path : path.substr(0, dot) + "-" + std::to_string(i + 1) + path.substr(dot);
        // Stops at the first file that cannot be written; files already written stay, and stay
        // listed in written.
        if (!WriteFileReplacing(file.c_str(), bytes.data(), bytes.size(), error)) return false;
        if (written) written->push_back(file);
    }
    return true;
}

bool WriteThumbnail(const std::string& path, int size, std::string* error)
{
    // With no layout pages, RecordPages(0) takes its out-of-range branch and returns zero pages,
    // which the check below reports.
    const std::vector<std::vector<PageRecord>> pages = RecordPages(0); // the first page alone
    if (pages.empty()) {
        return Fail(error, "the song has no page");
    }
    const std::unique_ptr<PictureWriter> writer = OpenPictureWriter(error);
    if (!writer) return false;
    std::string png;
    // The whole page is the box, and its larger side becomes size pixels: size 256 gives 256 /
    // max(width, height) pixels per point.
    if (!writer->calls->png(writer->writer, pages[0], PageBox {}, size / std::max(kPageWidthPt, kPageHeightPt),
            kMaxThumbnailPixels, png, error))
        return false;
    return WriteFileReplacing(path.c_str(), png.data(), png.size(), error);
}
