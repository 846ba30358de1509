// PDF export: the pages drawn from the engraver's buffers through the PDF module's canvas (pdf_module.h),
// the document built in memory and then written through a temporary file that replaces the target only when
// everything succeeded. Called by the layout pane's PDF walk.
#include "engrave/codes.h"
#include "engrave/page_canvas.h"
#include "engrave/pdf_module.h"
#include "platform/errors.h"
#include "platform/modules.h"
#include "score/text.h"

#include "data/glyph_data.h"
#include "platform/replacing_file.h"
#include "score/score.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

struct PdfState {
    ReplacingFile file;
    const PdfCalls* pdf = nullptr;
    void* doc = nullptr;
    ~PdfState()
    {
        if (doc) pdf->close(doc);
    }
};

PdfState* pdf_state;

} // namespace

const PdfCalls* PdfModule(std::string* why)
{
    static constexpr ModuleInfo kInfo { "libludra-pdf.so", "ludra_pdf_calls", "PDF", "the package libpodofo0.9.8" };
    return ModuleCalls<PdfCalls>(kInfo, why);
}

bool Codes::OpenPdf(const char* path, std::string* error)
{
    if (pdf_state) ClosePdf();
    auto state = std::make_unique<PdfState>();
    state->pdf = PdfModule(error);
    if (!state->pdf || !state->file.Begin(path, error)) return false;
    // The document information: the song's, without the placeholders of a new document.
    const ExportSongInfo song = ExportedSongInfo();
    const PdfDocumentInfo info { music_glyph_outlines, kNumMusicGlyphs, song.title.c_str(), song.subtitle.c_str(),
        song.composer.c_str(), "Ludra " LUDRA_VERSION, pdf_font_path.c_str(),
        [](const char* text) { return ShowableText(text); } };
    state->doc = state->pdf->open(info, error);
    if (!state->doc) return false; // the temporary file goes with the state
    pdf_state = state.release();
    pdf_open = true;
    return true;
}

void Codes::DrawBuffersTo(PageCanvas& canvas) const
{
    if (sheets.empty()) return;
    const Page& sheet = sheets.front();
    const double kx = kPageWidthPt / sheet.width, ky = kPageHeightPt / sheet.height;
    const auto X = [&](float x) { return (static_cast<double>(x) - sheet.x) * kx; };
    const auto Y = [&](float y) { return (1 - (-static_cast<double>(y) - sheet.y) / sheet.height) * kPageHeightPt; };

    // Black quads as stroked segments; a triplet bracket piece and its hook as one polyline.
    for (size_t i = 0; i < black_quads.size(); i++) {
        const BlackQuad& q = black_quads[i];
        const double w = std::fabs(X(q.x1) - X(q.x0)), h = std::fabs(Y(q.y1) - Y(q.y0));
        if (std::fabs(std::fabs(q.y1 - q.y0) - 0.16f) <= 0.001f && i + 1 < black_quads.size()) {
            const BlackQuad& hook = black_quads[++i];
            const double hook_w = std::fabs(X(hook.x1) - X(hook.x0));
            const double ym = (Y(q.y0) + Y(q.y1)) / 2, xa = X(q.x0), xb = X(q.x1);
            const double xh = xb + (xa < xb ? -hook_w / 2 : hook_w / 2);
            canvas.Polyline({ xa, ym, xh, ym, xh, Y(hook.y1) }, h);
        } else if (h >= w) {
            const double xm = (X(q.x0) + X(q.x1)) / 2;
            canvas.Line(xm, Y(q.y0), xm, Y(q.y1), w);
        } else {
            const double ym = (Y(q.y0) + Y(q.y1)) / 2;
            canvas.Line(X(q.x0), ym, X(q.x1), ym, h);
        }
    }
    // Simile slashes as filled parallelograms.
    for (const SimileSlash& s : simile_slashes)
        canvas.Quad({ X(s.x), Y(-(s.y + 1)), X(s.x - 0.6788f), Y(-(s.y + 1)), X(s.x - 2.6788f), Y(-(s.y + 3)),
            X(s.x - 2), Y(-(s.y + 3)) });
    // Music symbols; colours are left out.
    for (const Shape& s : shapes) {
        const uint32_t g = s.flags & kGlyphMask;
        if (g >= static_cast<uint32_t>(kNumMusicGlyphs)) continue;
        const double scale = (s.flags & kScaled) ? s.scale : 1.0;
        canvas.Glyph(static_cast<int>(g), kx * scale, ky * scale, X(s.x), Y(s.y));
    }
    for (const Text& t : texts)
        canvas.Text(t.text, t.scale / kFontUnit, kx, ky, X(t.x), Y(t.y));
}

void Codes::DrawBuffersPdf()
{
    PdfState* st = pdf_state;
    if (!st || sheets.empty()) return;
    DrawBuffersTo(*st->pdf->begin_page(st->doc));
    st->pdf->end_page(st->doc);
}

bool Codes::ClosePdf(std::string* error)
{
    PdfState* st = pdf_state;
    pdf_state = nullptr;
    pdf_open = false;
    if (!st) return false;
    std::unique_ptr<PdfState> owner(st);
    const char* data = nullptr;
    size_t size = 0;
    if (!st->pdf->finish(st->doc, &data, &size, error)) {
        st->file.Abandon();
        return false;
    }
    st->file.Write(data, size);
    return st->file.Commit(error); // a failed write says why here
}
