// Inside the PDF module: the document built with PoDoFo in memory (see pdf_module.h).
#include "engrave/pdf_module.h"

#include "engrave/page_canvas.h"
#include "platform/modules.h"

#include <podofo/podofo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PoDoFo;

// Holds everything one document needs and is shared by its page canvas and the module's calls.
// Members are destroyed in reverse order, so page, forms and doc go before the device and buffer
// they write to.
struct PdfState {
    PdfRefCountedBuffer buffer;
    std::unique_ptr<PdfOutputDevice> device;
    std::unique_ptr<PdfStreamedDocument> doc;
    // Made in Open, one per music glyph, so index g is glyph g.
    std::vector<std::unique_ptr<PdfXObject>> forms; // by music glyph
    // Created on the document's first text, then reused by every page.
    PdfFont* font = nullptr;
    std::string font_path;
    std::string (*showable)(const char*) = nullptr;
    std::unique_ptr<class PdfPageCanvas> page;
    // Once set, no page is begun, all drawing is dropped and Finish reports failure.
    bool failed = false;
    std::string reason; // why it failed, when the writer said
    // Keeps the first error's message; later errors only leave failed set.
    void Failed(const PdfError& e)
    {
        if (!failed) reason = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
        failed = true;
    }
};

// One form object from an outline blob: its commands filled black with the nonzero rule.
std::unique_ptr<PdfXObject> CreateXObject(PdfDocument& doc, const unsigned char* outline)
{
    // The form's bounding box is the outline's own box, so a glyph placed with its scale and
    // position shows all of its shape.
    const GlyphBox box = OutlineBox(outline);
    auto form = std::make_unique<PdfXObject>(PdfRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0), &doc);
    PdfPainter painter;
    painter.SetPage(form.get());
    // Four decimals, the same precision Content::Num writes for page content.
    painter.SetPrecision(4);
    painter.SetColor(0, 0, 0);
    // WalkOutline gives op m or l with two numbers, or a curve with six; any op other than m or l
    // is drawn as a cubic.
    WalkOutline(outline, [&painter](char op, const float* v) {
        if (op == 'm')
            painter.MoveTo(v[0], v[1]);
        else if (op == 'l')
            painter.LineTo(v[0], v[1]);
        else
            painter.CubicBezierTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    });
    painter.Fill(false);
    // Writes the painted path into the form's own content stream.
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
    // Appends the operator text as given; callers supply its spaces and newlines.
    Content& Op(const char* op)
    {
        text += op;
        return *this;
    }
    Content& Num(double v)
    {
        char buf[32];
        // The value is rounded to ten-thousandths and written backwards from the end of buf.
        // Example: -1.25 gives n = -12500, a fraction of 2500 trimmed to 25 with two digits, and
        // the text "-1.25 "; 3 gives "3 " with no point.
        long long n = std::llround(v * 10000);
        char* p = buf + sizeof buf;
        *--p = ' ';
        const bool negative = n < 0;
        unsigned long long u = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
        unsigned long long fraction = u % 10000;
        u /= 10000;
        if (fraction) {
            int digits = 4;
            // Trailing zeros of the fraction are dropped, so 0.5 is written "0.5", not "0.5000".
            while (fraction % 10 == 0)
                fraction /= 10, digits--;
            for (int i = 0; i < digits; i++, fraction /= 10)
                *--p = static_cast<char>('0' + fraction % 10);
            *--p = '.';
        }
        // The do-while writes at least one digit, so 0.25 keeps its leading 0.
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative) *--p = '-';
        // Appends from p, the first written character, to the end of buf.
        text.append(p, static_cast<size_t>(buf + sizeof buf - p));
        return *this;
    }
};

// The PDF back end: the page's content stream, formatted as text.
class PdfPageCanvas : public PageCanvas {
public:
    PdfPageCanvas(PdfState& state, PdfPage* page)
        : st_(state)
    {
        // The painter writes to the page. Drawing operators collect in c_ and reach the page's
        // stream in one piece.
        painter_.SetPage(page);
    }

    void Line(double x0, double y0, double x1, double y1, double width) override
    {
        // q and Q save and restore the graphics state, so the width set here does not carry over
        // into later drawing.
        c_.Op("q\n0 0 0 rg\n").Num(width).Op("w\n").Num(x0).Num(y0).Op("m\n").Num(x1).Num(y1).Op("l\nS\nQ\n");
    }
    void Polyline(const double (&xy)[6], double width) override
    {
        c_.Op("q\n0 0 0 rg\n").Num(width).Op("w\n").Num(xy[0]).Num(xy[1]).Op("m\n").Num(xy[2]).Num(xy[3]).Op("l\n");
        c_.Num(xy[4]).Num(xy[5]).Op("l\nS\nQ\n");
    }
    void Quad(const double (&xy)[8]) override
    {
        // A quad is filled with f and sets no width, so no state is saved.
        c_.Num(xy[0]).Num(xy[1]).Op("m\n").Num(xy[2]).Num(xy[3]).Op("l\n").Num(xy[4]).Num(xy[5]).Op("l\n");
        c_.Num(xy[6]).Num(xy[7]).Op("l\nf\n");
    }
    void Glyph(int glyph, double sx, double sy, double x, double y) override
    {
        // Callers pass only glyph numbers below the glyph count given to Open, which is the size
        // of forms.
        PdfXObject* form = st_.forms[static_cast<size_t>(glyph)].get();
        // registered_ is sized on a page's first glyph. Each form is added to the page's resources
        // once per page, because Do needs it named there.
        if (registered_.empty()) registered_.assign(st_.forms.size(), false);
        if (!registered_[static_cast<size_t>(glyph)]) {
            painter_.AddToPageResources(form->GetIdentifier(), form->GetObjectReference(), PdfName("XObject"));
            registered_[static_cast<size_t>(glyph)] = true;
        }
        // cm sets the matrix [sx 0 0 sy x y], so the form is scaled and placed at (x, y); q and Q
        // keep that matrix to this glyph alone.
        c_.Op("q\n").Num(sx).Op("0 0 ").Num(sy).Num(x).Num(y).Op("cm\n/");
        c_.Op(form->GetIdentifier().GetName().c_str()).Op(" Do\nQ\n");
    }
    void Text(const char* text, double size, double sx, double sy, double x, double y) override
    {
        // The font subset is made once per document, from font_path. A null font is thrown as a
        // PdfError so that GuardedCanvas records the failure.
        if (!st_.font) {
            st_.font = st_.doc->CreateFontSubset("PageFont", true, false, false,
                PdfEncodingFactory::GlobalWinAnsiEncodingInstance(), st_.font_path.c_str());
            if (!st_.font) throw PdfError(ePdfError_InvalidHandle);
        }
        Content op;
        // On a page's first text, the drawing collected so far goes into the canvas ahead of the
        // text object, and the painter sets the font and begins the text. Later texts only write
        // their own Tf with their size.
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
        // Tm sets the text matrix [sx 0 0 sy x y], which puts the text's origin at (x, y) with the
        // page's scale.
        op.Op("0 0 0 rg\n").Num(sx).Op("0 0 ").Num(sy).Num(x).Num(y).Op("Tm\n");
        painter_.GetCanvas()->Append(op.text);
        // Unicode text, which the font's WinAnsi encoding turns into its bytes; "?" for what it cannot.
        const std::string shown = st_.showable(text);
        painter_.AddText(PdfString(reinterpret_cast<const pdf_utf8*>(shown.c_str())));
    }
    void Finish()
    {
        // Ends the text object when this page drew text; otherwise appends the collected
        // operators. FinishPage then writes the page.
        if (text_open_)
            painter_.EndText();
        else
            painter_.GetCanvas()->Append(c_.text);
        painter_.FinishPage();
    }

private:
    PdfState& st_;
    PagePainter painter_;
    Content c_; // the operators are formatted here: far faster than a stream per number
    std::vector<bool> registered_; // by glyph: the form is in the page's resources
    bool text_open_ = false;
};

// What the canvas draws goes to the page unless the document already failed; PoDoFo's exceptions stop here.
class GuardedCanvas : public PageCanvas {
public:
    explicit GuardedCanvas(PdfState& state)
        : st_(state)
    {
    }
    void Line(double x0, double y0, double x1, double y1, double width) override
    {
        Do([&] { st_.page->Line(x0, y0, x1, y1, width); });
    }
    void Polyline(const double (&xy)[6], double width) override
    {
        Do([&] { st_.page->Polyline(xy, width); });
    }
    void Quad(const double (&xy)[8]) override
    {
        Do([&] { st_.page->Quad(xy); });
    }
    void Glyph(int glyph, double sx, double sy, double x, double y) override
    {
        Do([&] { st_.page->Glyph(glyph, sx, sy, x, y); });
    }
    void Text(const char* text, double size, double sx, double sy, double x, double y) override
    {
        Do([&] { st_.page->Text(text, size, sx, sy, x, y); });
    }

private:
    template <class F> void Do(const F& draw)
    {
        // Drawing is dropped when the document has failed or no page was begun. A PdfError thrown
        // while drawing is recorded instead of leaving the module.
        if (st_.failed || !st_.page) return;
        try {
            draw();
        } catch (const PdfError& e) {
            st_.Failed(e);
        }
    }
    PdfState& st_;
};

// state is declared before canvas, so it exists when the canvas takes its reference.
struct Pdf {
    PdfState state;
    GuardedCanvas canvas { state };
};

void* Open(const PdfDocumentInfo& info, std::string* error)
{
    // The unique_ptr frees the partial state when PoDoFo throws; it is released only on success.
    auto pdf = std::make_unique<Pdf>();
    PdfState& st = pdf->state;
    // A null font_path becomes an empty string.
    st.font_path = info.font_path ? info.font_path : "";
    st.showable = info.showable;
    try {
        st.device = std::make_unique<PdfOutputDevice>(&st.buffer);
        // The streamed document writes its objects through device into buffer in memory, as PDF
        // 1.3.
        st.doc = std::make_unique<PdfStreamedDocument>(st.device.get(), ePdfVersion_1_3);
        // Forms are made in glyph order, so forms[g] is glyph g.
        for (int g = 0; g < info.glyph_count; g++)
            st.forms.push_back(CreateXObject(*st.doc, info.outlines[g]));
        PdfInfo* doc_info = st.doc->GetInfo();
        const auto text = [](const char* s) { return PdfString(reinterpret_cast<const pdf_utf8*>(s)); };
        // An empty title, subject or author is left out; the creator is always written.
        if (*info.title) doc_info->SetTitle(text(info.title));
        if (*info.subject) doc_info->SetSubject(text(info.subject));
        if (*info.author) doc_info->SetAuthor(text(info.author));
        doc_info->SetCreator(text(info.creator));
    } catch (const PdfError& e) {
        if (error) *error = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
        return nullptr;
    }
    return pdf.release();
}

PageCanvas* BeginPage(void* handle)
{
    PdfState& st = static_cast<Pdf*>(handle)->state;
    // A failed document begins no page. st.page stays null, and drawing through the guarded canvas
    // is dropped.
    if (!st.failed) try {
            st.page
                = std::make_unique<PdfPageCanvas>(st, st.doc->CreatePage(PdfRect(0, 0, kPageWidthPt, kPageHeightPt)));
        } catch (const PdfError& e) {
            st.Failed(e);
        }
    // The same GuardedCanvas is returned for every page and stays valid until Close.
    return &static_cast<Pdf*>(handle)->canvas;
}

void EndPage(void* handle)
{
    PdfState& st = static_cast<Pdf*>(handle)->state;
    // A failure while finishing the page is kept for Finish. page is reset every time, so the next
    // BeginPage starts fresh.
    if (st.page && !st.failed) try {
            st.page->Finish();
        } catch (const PdfError& e) {
            st.Failed(e);
        }
    st.page.reset();
}

bool Finish(void* handle, const char** data, size_t* size, std::string* error)
{
    PdfState& st = static_cast<Pdf*>(handle)->state;
    if (!st.failed) try {
            // Closing writes the rest of the document into the buffer.
            st.doc->Close();
        } catch (const PdfError& e) {
            st.Failed(e);
        }
    if (st.failed) {
        // When no reason was recorded, a general message is given.
        if (error) *error = st.reason.empty() ? "the PDF writer failed" : st.reason;
        return false;
    }
    *data = st.buffer.GetBuffer();
    *size = st.device->GetLength();
    // *data points into the state's buffer, which lives until Close deletes the Pdf.
    return true;
}

void Close(void* handle)
{
    // Deletes the state and its buffer, so the data from Finish is no longer valid afterwards.
    delete static_cast<Pdf*>(handle);
}

} // namespace

LUDRA_MODULE_ENTRY const void* ludra_pdf_calls()
{
    // The table is found through the symbol ludra_pdf_calls. Its entries follow the member order
    // of PdfCalls, with abi set to PdfCalls::kAbi.
    static const PdfCalls calls = { PdfCalls::kAbi, Open, BeginPage, EndPage, Finish, Close };
    return &calls;
}
