// PDF export through PoDoFo: pages of vector content built from the engraver's buffers. Music symbols
// are form objects made once per document from the glyph outlines; text uses the page font embedded as
// a subset. The document is built in memory and then written through a temporary file that replaces the
// target only when everything succeeded. Called by the layout pane's PDF walk.
#include "engrave/codes.h"

#include "data/glyph_data.h"
#include "platform/replacing_file.h"

#include <podofo/podofo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace PoDoFo;

struct PdfState {
    ReplacingFile file;
    PdfRefCountedBuffer buffer;
    std::unique_ptr<PdfOutputDevice> device;
    std::unique_ptr<PdfStreamedDocument> doc;
    std::vector<std::unique_ptr<PdfXObject>> forms; // by music glyph
    PdfFont* font = nullptr;
    bool failed = false;
};

PdfState* pdf_state;

float ReadF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ReadI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One form object from an outline blob: its commands filled black with the nonzero rule.
std::unique_ptr<PdfXObject> CreateXObject(PdfDocument& doc, const unsigned char* outline)
{
    const float x0 = ReadF32(outline), y0 = ReadF32(outline + 4), x1 = ReadF32(outline + 8), y1 = ReadF32(outline + 12);
    auto form = std::make_unique<PdfXObject>(PdfRect(x0, y0, x1 - x0, y1 - y0), &doc);
    PdfPainter painter;
    painter.SetPage(form.get());
    painter.SetPrecision(4);
    painter.SetColor(0, 0, 0);
    const int count = ReadI32(outline + 16);
    const unsigned char* p = outline + 20;
    for (int i = 0; i < count; i++) {
        const char op = static_cast<char>(*p++);
        if (op == 'm') {
            painter.MoveTo(ReadF32(p), ReadF32(p + 4));
            p += 8;
        } else if (op == 'l') {
            painter.LineTo(ReadF32(p), ReadF32(p + 4));
            p += 8;
        } else if (op == 'c') {
            painter.CubicBezierTo(
                ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12), ReadF32(p + 16), ReadF32(p + 20));
            p += 24;
        }
    }
    painter.Fill(false);
    painter.FinishPage();
    return form;
}

} // namespace

bool Codes::OpenPdf(const char* path)
{
    if (pdf_state) ClosePdf();
    auto state = std::make_unique<PdfState>();
    if (!state->file.Begin(path, nullptr)) return false;
    try {
        state->device = std::make_unique<PdfOutputDevice>(&state->buffer);
        state->doc = std::make_unique<PdfStreamedDocument>(state->device.get(), ePdfVersion_1_3);
        for (int g = 0; g < kNumMusicGlyphs; g++)
            state->forms.push_back(CreateXObject(*state->doc, music_glyph_outlines[g]));
    } catch (const PdfError&) {
        return false; // the temporary file goes with the state
    }
    pdf_state = state.release();
    pdf_open = true;
    return true;
}

void Codes::DrawBuffersPdf()
{
    PdfState* st = pdf_state;
    if (!st || st->failed || sheets.empty()) return;
    const Page& sheet = sheets.front();
    const double page_w = 595, page_h = 842;
    const double kx = page_w / sheet.width, ky = page_h / sheet.height;
    const auto X = [&](float x) { return (static_cast<double>(x) - sheet.x) * kx; };
    const auto Y = [&](float y) { return (1 - (-static_cast<double>(y) - sheet.y) / sheet.height) * page_h; };
    try {
        PdfPage* page = st->doc->CreatePage(PdfRect(0, 0, page_w, page_h));
        PdfPainter painter;
        painter.SetPage(page);
        painter.SetPrecision(4);

        // Black quads as stroked segments; a triplet bracket piece and its hook as one polyline.
        for (size_t i = 0; i < black_quads.size(); i++) {
            const BlackQuad& q = black_quads[i];
            const double w = std::fabs(X(q.x1) - X(q.x0)), h = std::fabs(Y(q.y1) - Y(q.y0));
            painter.Save();
            painter.SetColor(0, 0, 0);
            if (std::fabs(std::fabs(q.y1 - q.y0) - 0.16f) <= 0.001f && i + 1 < black_quads.size()) {
                const BlackQuad& hook = black_quads[++i];
                const double hook_w = std::fabs(X(hook.x1) - X(hook.x0));
                const double ym = (Y(q.y0) + Y(q.y1)) / 2, xa = X(q.x0), xb = X(q.x1);
                const double xh = xb + (xa < xb ? -hook_w / 2 : hook_w / 2);
                painter.SetStrokeWidth(h);
                painter.MoveTo(xa, ym);
                painter.LineTo(xh, ym);
                painter.LineTo(xh, Y(hook.y1));
                painter.Stroke();
            } else if (h >= w) {
                const double xm = (X(q.x0) + X(q.x1)) / 2;
                painter.SetStrokeWidth(w);
                painter.DrawLine(xm, Y(q.y0), xm, Y(q.y1));
            } else {
                const double ym = (Y(q.y0) + Y(q.y1)) / 2;
                painter.SetStrokeWidth(h);
                painter.DrawLine(X(q.x0), ym, X(q.x1), ym);
            }
            painter.Restore();
        }

        // Simile slashes as filled parallelograms.
        for (const SimileSlash& s : simile_slashes) {
            painter.MoveTo(X(s.x), Y(-(s.y + 1)));
            painter.LineTo(X(s.x - 0.6788f), Y(-(s.y + 1)));
            painter.LineTo(X(s.x - 2.6788f), Y(-(s.y + 3)));
            painter.LineTo(X(s.x - 2), Y(-(s.y + 3)));
            painter.Fill(false);
        }

        // Music symbols: a placement of the glyph's form; colours are left out.
        for (const Shape& s : shapes) {
            const uint32_t g = s.flags & kGlyphMask;
            if (g >= st->forms.size()) continue;
            const double scale = (s.flags & kScaled) ? s.scale : 1.0;
            painter.DrawXObject(X(s.x), Y(s.y), st->forms[g].get(), kx * scale, ky * scale);
        }

        // Text with the embedded page font.
        if (!texts.empty()) {
            if (!st->font) {
                st->font = st->doc->CreateFontSubset("PageFont", true, false, false,
                    PdfEncodingFactory::GlobalWinAnsiEncodingInstance(), pdf_font_path.c_str());
                if (!st->font) throw PdfError(ePdfError_InvalidHandle);
            }
            painter.SetFont(st->font);
            bool open = false;
            for (const Text& t : texts) {
                const float size = t.scale / kFontUnit;
                st->font->SetFontSize(size);
                char op[160];
                if (!open) {
                    painter.BeginText(0, 0);
                    open = true;
                } else {
                    std::snprintf(op, sizeof op, "/%s %.4f Tf\n", st->font->GetIdentifier().GetName().c_str(),
                        static_cast<double>(size));
                    painter.GetCanvas()->Append(op);
                }
                std::snprintf(op, sizeof op, "0 0 0 rg\n%.5f 0 0 %.5f %.4f %.4f Tm\n", kx, ky, X(t.x), Y(t.y));
                painter.GetCanvas()->Append(op);
                painter.AddText(PdfString(t.text));
            }
            painter.EndText();
        }
        painter.FinishPage();
    } catch (const PdfError&) {
        st->failed = true;
    }
}

bool Codes::ClosePdf()
{
    PdfState* st = pdf_state;
    pdf_state = nullptr;
    pdf_open = false;
    if (!st) return false;
    std::unique_ptr<PdfState> owner(st);
    try {
        if (!st->failed) st->doc->Close();
    } catch (const PdfError&) {
        st->failed = true;
    }
    if (st->failed || !st->file.Write(st->buffer.GetBuffer(), st->device->GetLength())) {
        st->file.Abandon();
        return false;
    }
    return st->file.Commit(nullptr);
}
