// PDF export through PoDoFo: pages of vector content built from the engraver's buffers. Music symbols
// are form objects made once per document from the glyph outlines; text uses the page font embedded as
// a subset. The document is built in memory and then written through a temporary file that replaces the
// target only when everything succeeded. Called by the layout pane's PDF walk.
#include "engrave/codes.h"
#include "platform/errors.h"
#include "score/text.h"
#include "engrave/page_canvas.h"

#include "data/glyph_data.h"
#include "platform/replacing_file.h"
#include "score/score.h"

#include <podofo/podofo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
    std::string reason; // why it failed, when the writer said
};

PdfState* pdf_state;

// One form object from an outline blob: its commands filled black with the nonzero rule.
std::unique_ptr<PdfXObject> CreateXObject(PdfDocument& doc, const unsigned char* outline)
{
    const GlyphBox box = OutlineBox(outline);
    auto form = std::make_unique<PdfXObject>(PdfRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0), &doc);
    PdfPainter painter;
    painter.SetPage(form.get());
    painter.SetPrecision(4);
    painter.SetColor(0, 0, 0);
    WalkOutline(outline, [&painter](char op, const float* v) {
        if (op == 'm')
            painter.MoveTo(v[0], v[1]);
        else if (op == 'l')
            painter.LineTo(v[0], v[1]);
        else
            painter.CubicBezierTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    });
    painter.Fill(false);
    painter.FinishPage();
    return form;
}

// A painter that lets the page register resources used by content written directly.
class PagePainter : public PdfPainter {
public:
    using PdfPainter::AddToPageResources;
};

// Page content as text: numbers with at most four decimals, each followed by a space.
struct Content {
    std::string text;
    Content& Op(const char* op)
    {
        text += op;
        return *this;
    }
    Content& Num(double v)
    {
        char buf[32];
        long long n = std::llround(v * 10000);
        char* p = buf + sizeof buf;
        *--p = ' ';
        const bool negative = n < 0;
        unsigned long long u = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
        unsigned long long fraction = u % 10000;
        u /= 10000;
        if (fraction) {
            int digits = 4;
            while (fraction % 10 == 0)
                fraction /= 10, digits--;
            for (int i = 0; i < digits; i++, fraction /= 10)
                *--p = static_cast<char>('0' + fraction % 10);
            *--p = '.';
        }
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative) *--p = '-';
        text.append(p, static_cast<size_t>(buf + sizeof buf - p));
        return *this;
    }
};

} // namespace

bool Codes::OpenPdf(const char* path, std::string* error)
{
    if (pdf_state) ClosePdf();
    auto state = std::make_unique<PdfState>();
    if (!state->file.Begin(path, error)) return false;
    try {
        state->device = std::make_unique<PdfOutputDevice>(&state->buffer);
        state->doc = std::make_unique<PdfStreamedDocument>(state->device.get(), ePdfVersion_1_3);
        for (int g = 0; g < kNumMusicGlyphs; g++)
            state->forms.push_back(CreateXObject(*state->doc, music_glyph_outlines[g]));
        // The document information: the song's, without the placeholders of a new document.
        PdfInfo* info = state->doc->GetInfo();
        const auto text = [](const char* s) { return PdfString(reinterpret_cast<const pdf_utf8*>(s)); };
        const ExportSongInfo song = ExportedSongInfo();
        if (!song.title.empty()) info->SetTitle(text(song.title.c_str()));
        if (!song.subtitle.empty()) info->SetSubject(text(song.subtitle.c_str()));
        if (!song.composer.empty()) info->SetAuthor(text(song.composer.c_str()));
        info->SetCreator(text("Ludra " LUDRA_VERSION));
    } catch (const PdfError& e) {
        return Fail(error,
            std::string("the PDF writer failed: ")
                + PdfError::ErrorMessage(e.GetError())); // the temporary file goes with the state
    }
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

namespace {

// The PDF back end: the page's content stream, formatted as text.
class PdfPageCanvas : public PageCanvas {
public:
    PdfPageCanvas(PdfState& state, PdfPage* page, const std::string& font_path)
        : st_(state)
        , font_path_(font_path)
    {
        painter_.SetPage(page);
    }

    void Line(double x0, double y0, double x1, double y1, double width) override
    {
        c_.Op("q\n0 0 0 rg\n").Num(width).Op("w\n").Num(x0).Num(y0).Op("m\n").Num(x1).Num(y1).Op("l\nS\nQ\n");
    }
    void Polyline(const double (&xy)[6], double width) override
    {
        c_.Op("q\n0 0 0 rg\n").Num(width).Op("w\n").Num(xy[0]).Num(xy[1]).Op("m\n").Num(xy[2]).Num(xy[3]).Op("l\n");
        c_.Num(xy[4]).Num(xy[5]).Op("l\nS\nQ\n");
    }
    void Quad(const double (&xy)[8]) override
    {
        c_.Num(xy[0]).Num(xy[1]).Op("m\n").Num(xy[2]).Num(xy[3]).Op("l\n").Num(xy[4]).Num(xy[5]).Op("l\n");
        c_.Num(xy[6]).Num(xy[7]).Op("l\nf\n");
    }
    void Glyph(int glyph, double sx, double sy, double x, double y) override
    {
        PdfXObject* form = st_.forms[static_cast<size_t>(glyph)].get();
        if (registered_.empty()) registered_.assign(st_.forms.size(), false);
        if (!registered_[static_cast<size_t>(glyph)]) {
            painter_.AddToPageResources(form->GetIdentifier(), form->GetObjectReference(), PdfName("XObject"));
            registered_[static_cast<size_t>(glyph)] = true;
        }
        c_.Op("q\n").Num(sx).Op("0 0 ").Num(sy).Num(x).Num(y).Op("cm\n/");
        c_.Op(form->GetIdentifier().GetName().c_str()).Op(" Do\nQ\n");
    }
    void Text(const char* text, double size, double sx, double sy, double x, double y) override
    {
        if (!st_.font) {
            st_.font = st_.doc->CreateFontSubset("PageFont", true, false, false,
                PdfEncodingFactory::GlobalWinAnsiEncodingInstance(), font_path_.c_str());
            if (!st_.font) throw PdfError(ePdfError_InvalidHandle);
        }
        Content op;
        if (!text_open_) {
            painter_.GetCanvas()->Append(c_.text); // the drawing before the text
            c_.text.clear();
            painter_.SetFont(st_.font);
            st_.font->SetFontSize(static_cast<float>(size));
            painter_.BeginText(0, 0);
            text_open_ = true;
        } else {
            st_.font->SetFontSize(static_cast<float>(size));
            op.Op("/").Op(st_.font->GetIdentifier().GetName().c_str()).Op(" ").Num(size).Op("Tf\n");
        }
        op.Op("0 0 0 rg\n").Num(sx).Op("0 0 ").Num(sy).Num(x).Num(y).Op("Tm\n");
        painter_.GetCanvas()->Append(op.text);
        // Unicode text, which the font's WinAnsi encoding turns into its bytes; "?" for what it cannot.
        const std::string shown = ShowableText(text);
        painter_.AddText(PdfString(reinterpret_cast<const pdf_utf8*>(shown.c_str())));
    }
    void Finish()
    {
        if (text_open_)
            painter_.EndText();
        else
            painter_.GetCanvas()->Append(c_.text);
        painter_.FinishPage();
    }

private:
    PdfState& st_;
    const std::string& font_path_;
    PagePainter painter_;
    Content c_; // the operators are formatted here: far faster than a stream per number
    std::vector<bool> registered_; // by glyph: the form is in the page's resources
    bool text_open_ = false;
};

} // namespace

void Codes::DrawBuffersPdf()
{
    PdfState* st = pdf_state;
    if (!st || st->failed || sheets.empty()) return;
    try {
        PdfPageCanvas canvas(*st, st->doc->CreatePage(PdfRect(0, 0, kPageWidthPt, kPageHeightPt)), pdf_font_path);
        DrawBuffersTo(canvas);
        canvas.Finish();
    } catch (const PdfError& e) {
        st->failed = true;
        st->reason = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
    }
}

bool Codes::ClosePdf(std::string* error)
{
    PdfState* st = pdf_state;
    pdf_state = nullptr;
    pdf_open = false;
    if (!st) return false;
    std::unique_ptr<PdfState> owner(st);
    try {
        if (!st->failed) st->doc->Close();
    } catch (const PdfError& e) {
        st->failed = true;
        st->reason = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
    }
    if (st->failed) {
        SetError(error, st->reason.empty() ? "the PDF writer failed" : st->reason);
        st->file.Abandon();
        return false;
    }
    st->file.Write(st->buffer.GetBuffer(), st->device->GetLength());
    return st->file.Commit(error); // a failed write says why here
}
