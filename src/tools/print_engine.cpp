/*
 * Draws printouts through one QPainter, which paints either on a white A4-sized image at 96 dpi or
 * on an output device. Positions are given in millimetres from a cursor and turned into device
 * dots by scale_. ResetGeometry sets the page's size, scale and margins and restarts page
 * numbering. The text, shape and picture calls then draw at the cursor, NextLine and NewPage move
 * it, and EndOutput puts the painter back on the image. Font, pen and brush are kept in the engine
 * and reapplied whenever the painter begins or a page starts. One engine lives program-wide behind
 * ThePrintEngine.
 */
#include "tools/print_engine.h"

#include "environment/program_log.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "tools/flow_text.h"
#include "tools/language_file.h"
#include "tools/print_window.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace dumpvakt {

namespace {

// The drawing area between outputs: an A4 page at 96 dots per inch.
constexpr int kDrawingAreaWidth = 794;
constexpr int kDrawingAreaHeight = 1123;
// 3780 dots per metre is 96 dots per inch (96 / 0.0254 ≈ 3779.5).
constexpr int kDotsPerMeter96 = 3780;

const QString kDefaultFont = QStringLiteral("Verdana");

PrintWindowFactory& Factory() {
    static PrintWindowFactory factory;
    return factory;
}

// Maps stored style numbers 0–7 onto Qt brush patterns; any other number gives a solid fill, as 0
// does.
Qt::BrushStyle BrushStyleFor(int style) {
    switch (style) {
    case 0: return Qt::SolidPattern;
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Line ends are not drawn; a flowed line keeps its line feed only to mark where it ended.
QString WithoutLineEnds(const QString& text) {
    // Text without line ends is returned as it is.
    if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString drawn = text;
    drawn.remove(u'\r');
    drawn.remove(u'\n');
    return drawn;
}

}  // namespace

void SetPrintWindowFactory(PrintWindowFactory factory) { Factory() = std::move(factory); }

// Calls the factory each time when one is set and returns null when none is. EnsureCreated calls
// this on every call, before its once-only part.
PrintWindow* CreatePrintWindowIfNeeded() { return Factory() ? Factory()() : nullptr; }

PrintEngine::PrintEngine()
    : pagePainter_(&PaintTestPage),
      drawingArea_(std::make_unique<QImage>(kDrawingAreaWidth, kDrawingAreaHeight, QImage::Format_RGB32)),
      painter_(std::make_unique<QPainter>()) {
    drawingArea_->setDotsPerMeterX(kDotsPerMeter96);
    drawingArea_->setDotsPerMeterY(kDotsPerMeter96);
    drawingArea_->fill(Qt::white);
    font_ = QFont(kDefaultFont);
    font_.setPointSizeF(10);
    pen_ = QPen(Qt::black, 1);
    brush_ = QBrush(Qt::white, Qt::SolidPattern);
    // Painting starts on the drawing area before the geometry below is set, so the font can be
    // measured for the first line height.
    BeginOn(drawingArea_.get());
    // Until an output prepares a page the whole drawing area is the printable area.
    drawingWidth_ = kDrawingAreaWidth;
    drawingHeight_ = kDrawingAreaHeight;
    // scale_ is the area's width in dots over paperWidth_, so millimetre values multiplied by it
    // become dots.
    scale_ = double(kDrawingAreaWidth) / paperWidth_;
    rightEdge_ = drawingWidth_ - 1;
    bottomEdge_ = drawingHeight_ - 1;
    UpdateLineHeight();
}

PrintEngine::~PrintEngine() {
    // Text drawing keeps references into the application's font cache; once the application
    // object is gone they must not be released any more, so the painter and the area it draws
    // on are then left to the end of the process.
    if (!QGuiApplication::instance()) {
        (void)painter_.release();
        (void)drawingArea_.release();
        return;
    }
    if (painter_->isActive()) painter_->end();
}

void PrintEngine::SetPagePainter(PagePainter painter) {
    // A null painter falls back to PaintTestPage, so pagePainter_ is never empty.
    pagePainter_ = painter ? std::move(painter) : PagePainter(&PaintTestPage);
}

void PrintEngine::SetTranslation(bool on, const QString& languageCode) {
    translationOn_ = on;
    languageCode_ = languageCode;
}

void PrintEngine::EnsureCreated() {
    CreatePrintWindowIfNeeded();
    // The orientation setting is read only on the first call.
    if (created_) return;
    created_ = true;
    landscape_ = ReadSettingBool(QStringLiteral("RotatedView"));
}

void PrintEngine::BeginOn(QPaintDevice* device) {
    if (painter_->isActive()) painter_->end();
    // If begin fails on another device, painting goes on on the drawing area, so later calls still
    // have an active painter. A failure on the drawing area itself leaves the painter inactive,
    // and ApplyDrawingState then does nothing.
    if (!painter_->begin(device) && device != drawingArea_.get()) {
        painter_->begin(drawingArea_.get());
    }
    ApplyDrawingState();
}

void PrintEngine::BackToDrawingArea() {
    outputDevice_ = nullptr;
    // When the painter is already on the area nothing restarts, so what was drawn stays and the
    // state is not reapplied.
    if (painter_->isActive() && painter_->device() == drawingArea_.get()) return;
    BeginOn(drawingArea_.get());
}

void PrintEngine::ApplyDrawingState() {
    if (!painter_->isActive()) return;
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::TextAntialiasing);
    painter_->setFont(font_);
    painter_->setPen(pen_);
    painter_->setBrush(brush_);
}

void PrintEngine::EndOutput() {
    // Ends the painter only when it is on an output device, which completes that output; the
    // drawing area's painter is left running.
    if (painter_->isActive() && painter_->device() != drawingArea_.get()) painter_->end();
    BackToDrawingArea();
    documentName_.clear();
    outputRunning_ = false;
    pdfOutput_ = false;
}

// Converts millimetres to dots, truncated toward zero: at scale 3.78, 10 mm gives 37.
int PrintEngine::Device(double mm) const { return int(std::trunc(scale_ * mm)); }

QString PrintEngine::BodyFont() const {
    const QString name = ReadSettingText(QStringLiteral("Skriver_Font"));
    return name.isEmpty() ? kDefaultFont : name;
}

void PrintEngine::ResetGeometry(int drawingWidth, int drawingHeight, double scale, const QMarginsF& unprintableMm) {
    drawingWidth_ = drawingWidth;
    drawingHeight_ = drawingHeight;
    scale_ = scale;
    // A scale that is zero, negative, NaN or infinite only shows the message. Margins and edges
    // then keep their earlier values, while page numbering and translation are still reset.
    if (!(scale_ > 0) || !std::isfinite(scale_)) {
        CurrentReporter().ShowMessage(QStringLiteral("Feil i beregning av sideformat"));
    } else {
        // Margins that were never set would put the text, the side text and the owner line at
        // or over the paper's edge; a margin inside the device's unprintable border loses text.
        const auto margin = [](const char* key, double unprintable) {
            int mm = ReadSettingInt(QLatin1String(key));
            if (mm <= 0) mm = kUnsetMarginMm;
            // Example: a stored 0 becomes kUnsetMarginMm, and a stored 3 with an unprintable
            // border of 4.2 mm becomes 5. The small subtraction keeps a border that is a whole
            // number except for rounding at that whole number.
            return std::max(mm, int(std::ceil(unprintable - 1e-6)));
        };
        leftMargin_ = margin("Skriver_VenstreMarg", unprintableMm.left());
        topMargin_ = margin("Skriver_ToppMarg", unprintableMm.top());
        rightMargin_ = margin("Skriver_HoyreMarg", unprintableMm.right());
        bottomMargin_ = margin("Skriver_BunnMarg", unprintableMm.bottom());
        // printableBottom_ follows the device's unprintable border, not the bottom margin.
        printableBottom_ = drawingHeight_ - Device(unprintableMm.bottom()) - 1;
        cursorX_ = leftMargin_;
        cursorY_ = topMargin_;
        leftEdge_ = Device(leftMargin_);
        topEdge_ = Device(topMargin_);
        // Edges are in dots and inclusive, hence the minus one: width 794 with a 10 mm right
        // margin at scale 3.78 gives 794 − 37 − 1 = 756.
        rightEdge_ = drawingWidth_ - Device(rightMargin_) - 1;
        bottomEdge_ = drawingHeight_ - Device(bottomMargin_) - 1;
        // The centre and far edges are turned back into millimetres; the centre is measured from
        // the left and top edges.
        centerColumn_ = int(std::trunc((rightEdge_ - leftEdge_) / 2.0 / scale_));
        centerRow_ = int(std::trunc((bottomEdge_ - topEdge_) / 2.0 / scale_));
        rightEdgeMm_ = int(std::trunc(rightEdge_ / scale_));
        bottomEdgeMm_ = int(std::trunc(bottomEdge_ / scale_));
        UpdateLineHeight();
    }
    pageNumber_ = 1;
    pageCount_ = 0;
    // Reading these here overrides any SetTranslation call made before the page was prepared.
    translationOn_ = ReadSettingBool(QStringLiteral("UseTranselate"));
    languageCode_ = ReadSettingText(QStringLiteral("TranselateLang"));
}

// --- Page and cursor -------------------------------------------------------------------------

void PrintEngine::SetOriginX(int a) { cursorX_ = a + (scale_ > 0 ? int(std::trunc(leftEdge_ / scale_)) : 0); }

// Origins are in millimetres from the top-left printable corner: the edge in dots is turned back
// into millimetres, truncated, and added.
void PrintEngine::SetOriginY(int a) { cursorY_ = a + (scale_ > 0 ? int(std::trunc(topEdge_ / scale_)) : 0); }

// Rounds the new row to whole millimetres; n may be fractional or negative.
void PrintEngine::NextLine(double n) { cursorY_ = int(std::lround(cursorY_ + n * lineHeight_)); }

// True when the row n lines below the cursor would reach the bottom edge.
bool PrintEngine::PageFull(double n) const { return Device(cursorY_ + n * lineHeight_) >= bottomEdge_; }

void PrintEngine::NewPage() {
    // Only a running output whose device is the painter's gets a real new page; otherwise just the
    // cursor and the page number change.
    if (outputRunning_ && outputDevice_ && painter_->isActive() && painter_->device() == outputDevice_) {
        outputDevice_->newPage();
        // A new page starts with the painter's state as it was; draw on with ours.
        ApplyDrawingState();
    }
    SetOriginX(0);
    SetOriginY(0);
    ++pageNumber_;
}

// --- Text ------------------------------------------------------------------------------------

int PrintEngine::TextWidth(const QString& text) { return P().fontMetrics().horizontalAdvance(text); }

int PrintEngine::TextHeight(const QString& text) {
    Q_UNUSED(text);
    return P().fontMetrics().height();
}

void PrintEngine::UpdateLineHeight() {
    if (!(scale_ > 0)) return;
    // The line height is in whole millimetres: the font height in dots divided by the scale,
    // truncated, plus one. Example: 18 dots at scale 3.78 gives 4 + 1 = 5.
    lineHeight_ = int(std::trunc(TextHeight(QStringLiteral("@My")) / scale_)) + 1;
}

void PrintEngine::DrawTextTopLeft(int x, int y, const QString& text) {
    P().setPen(textColour_);
    // drawText takes the baseline, so the ascent is added to place the text by its top-left
    // corner.
    P().drawText(QPointF(x, y + P().fontMetrics().ascent()), WithoutLineEnds(text));
    // The pen is set back so that lines drawn later use pen_ rather than the text colour.
    P().setPen(pen_);
}

void PrintEngine::TextAt(double dx, double dy, const QString& text) {
    const QString shown = Translate(text);
    DrawTextTopLeft(Device(cursorX_ + dx), Device(cursorY_ + dy), shown);
    UpdateLineHeight();
    // widestText_ keeps the widest translated text drawn so far, in millimetres; nothing here
    // resets it.
    if (scale_ > 0) widestText_ = std::max(widestText_, int(std::trunc(TextWidth(shown) / scale_)));
}

// Column text sits one millimetre to the right of the column.
void PrintEngine::TextInColumn(double col, const QString& text) { TextAt(col + 1, 0, text); }

void PrintEngine::TextRightAligned(double col, const QString& text) {
    // e is the printable width minus the text's width, in millimetres, so the text is placed col +
    // 1 mm short of that point, measured from the cursor.
    const int e = int(std::trunc((rightEdge_ - TextWidth(text) - leftEdge_) / scale_));
    TextAt(e - col - 1, 0, text);
}

void PrintEngine::LabelLine(const QString& text) {
    TextAt(1, 0, text);
    // advanceAfterLabels_ decides whether a label also moves the cursor to the next line.
    if (advanceAfterLabels_) NextLine(1);
}

void PrintEngine::RotatedText(int angle, double dx, double dy, const QString& text) {
    const QString shown = Translate(text);
    P().save();
    P().translate(Device(cursorX_ + dx), Device(cursorY_ + dy));
    // Tenths of a degree, counter-clockwise on paper; Qt turns clockwise on screen.
    P().rotate(-angle / 10.0);
    // The text is drawn at the translated origin, so the rotation turns it around its top-left
    // corner.
    DrawTextTopLeft(0, 0, shown);
    P().restore();
    UpdateLineHeight();
}

void PrintEngine::Footnote(const QString& text) {
    SetFont(BodyFont(), 8);
    SetTextColour(Qt::black);
    const int height = TextHeight(QStringLiteral("@My"));
    const int number = Device(centerColumn_) - TextWidth(text) / 2;
    DrawTextTopLeft(leftEdge_ + Device(5), bottomEdge_ - (height + 10),
                    QString::number(number) + u'-' + Translate(text));
    UpdateLineHeight();
}

void PrintEngine::FlowText(double col, double width, int mode, const QString& text) {
    // A width of 0 or less runs from the column to the right edge.
    const int available = width <= 0 ? rightEdge_ - Device(col) - leftEdge_ : Device(width);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    // Trailing blanks are dropped first, so they never make a line of their own.
    const QStringView all = QStringView(text).first(end);
    const TextWidthMeasure measure = [this](QStringView piece) { return TextWidth(piece.toString()); };

    qsizetype offset = 0;
    while (offset < all.size()) {
        const QStringView rest = all.sliced(offset);
        // Takes the length of the next flowed line of the rest, measured in dots with the current
        // font against `available`.
        const qsizetype length = NextFlowLineLength(rest, measure, available);
        const QString line = rest.first(length).toString();
        // At least two lines of room are kept; with less, a new page starts, its header is printed
        // and the cursor moves one line below it.
        if (PageFull(2)) {
            NewPage();
            PrintPageHeader(documentName_, true);
            NextLine(1);
        }
        if (mode == 0) {
            qsizetype first = 0;
            qsizetype last = line.size();
            const auto blankOrLineEnd = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
            while (first < last && blankOrLineEnd(line[first])) ++first;
            while (last > first && blankOrLineEnd(line[last - 1])) --last;
            const QString trimmed = line.mid(first, last - first);
            // In mode 0 a line beginning with "--" ends the whole text: nothing from that line on
            // is drawn.
            if (trimmed.startsWith(QLatin1String("--"))) return;
            TextInColumn(col, trimmed);
        } else {
            // Other modes draw the line untrimmed; WithoutLineEnds still strips its line ends when
            // it is drawn.
            TextInColumn(col, line);
        }
        NextLine(1);
        offset += length;
    }
}

// --- Fonts and pens --------------------------------------------------------------------------

void PrintEngine::SetFont(const QString& name, double size) {
    font_.setFamily(name);
    SetFontSize(size);
}

void PrintEngine::SetFontSize(double size) {
    font_.setPointSizeF(size);
    // The font is set on the painter at once, and the line height follows the new size.
    P().setFont(font_);
    UpdateLineHeight();
}

void PrintEngine::SetBold(bool on) {
    font_.setBold(on);
    // Bold does not change the line height here.
    P().setFont(font_);
}

void PrintEngine::SetTextColour(const QColor& colour) { textColour_ = colour; }

void PrintEngine::SetPenWidth(int n) {
    // The width is n times a third of the scale, truncated, with a minimum of 1: n = 2 at scale
    // 3.78 gives 2 × 1 = 2 dots.
    pen_.setWidth(std::max(n * int(std::trunc(scale_ / 3)), 1));
    P().setPen(pen_);
}

void PrintEngine::SetPenColour(const QColor& colour) {
    pen_.setColor(colour);
    P().setPen(pen_);
}

// --- Shapes ----------------------------------------------------------------------------------

QPointF PrintEngine::At(double x, double y) const { return QPointF(Device(cursorX_ + x), Device(cursorY_ + y)); }

void PrintEngine::DrawLine(double x, double y, double dx, double dy) { P().drawLine(At(x, y), At(x + dx, y + dy)); }

void PrintEngine::DrawEllipse(double x1, double y1, double x2, double y2) {
    P().drawEllipse(QRectF(At(x1, y1), At(x2, y2)));
}

void PrintEngine::DrawArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    // Normalised so that corners given in any order make the same box; an empty box draws nothing.
    const QRectF box = QRectF(At(x1, y1), At(x2, y2)).normalized();
    if (box.width() <= 0 || box.height() <= 0) return;
    const QPointF centre = box.center();
    // The angle on the ellipse where the ray from its centre towards a point meets it, counted
    // counter-clockwise from three o'clock as Qt's arcs count.
    const auto angleTowards = [&](const QPointF& point) {
        // Dividing by the half-axes gives the angle of the ray rather than of a point on a circle;
        // y is flipped because screen y grows downward.
        const double dx = (point.x() - centre.x()) / (box.width() / 2);
        const double dy = (centre.y() - point.y()) / (box.height() / 2);
        return qRadiansToDegrees(std::atan2(dy, dx));
    };
    const double start = angleTowards(At(x3, y3));
    double span = angleTowards(At(x4, y4)) - start;
    while (span <= 0) span += 360;
    // Qt counts arc angles in sixteenths of a degree.
    P().drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void PrintEngine::DrawFrame() {
    SetPenWidth(2);
    SetPenColour(Qt::black);
    P().save();
    P().setBrush(Qt::NoBrush);
    // The frame is the printable area between the margins, drawn without fill.
    P().drawRect(QRect(QPoint(leftEdge_, topEdge_), QPoint(rightEdge_, bottomEdge_)));
    P().restore();
}

void PrintEngine::DrawBox(double x1, double y1, double x2, double y2, int style) {
    // The box gets a white outline and a black pattern. Afterwards the pen colour goes back to
    // black and the brush to solid white, whatever they were before.
    P().setPen(QPen(Qt::white, pen_.width()));
    P().setBrush(QBrush(Qt::black, BrushStyleFor(style)));
    P().drawRect(QRectF(At(x1, y1), At(x2, y2)));
    pen_.setColor(Qt::black);
    brush_ = QBrush(Qt::white, Qt::SolidPattern);
    P().setPen(pen_);
    P().setBrush(brush_);
}

void PrintEngine::DrawGrid(double stepX, double stepY, const QColor& colour) {
    DrawGridWithin(stepX, stepY, colour, rightEdge_, bottomEdge_);
}

void PrintEngine::DrawGridWithin(double stepX, double stepY, const QColor& colour, int right, int bottom) {
    const QColor previous = pen_.color();
    pen_.setWidth(1);
    pen_.setColor(colour);
    P().setPen(pen_);
    const double rightMm = right / scale_;
    const double bottomMm = bottom / scale_;
    if (stepX > 0) {
        // Vertical lines start at the cursor row and run down to `bottom` in dots; the last one is
        // the last step not past `right`.
        for (double x = cursorX_; x <= rightMm; x += stepX)
            P().drawLine(QPointF(Device(x), Device(cursorY_)), QPointF(Device(x), bottom));
    }
    // A step of 0 or less would never reach the bottom: no horizontal lines then.
    if (stepY > 0) {
        for (double y = cursorY_; y <= bottomMm; y += stepY)
            P().drawLine(QPointF(Device(cursorX_), Device(y)), QPointF(right, Device(y)));
    }
    pen_.setColor(previous);
    pen_.setWidth(1);
    P().setPen(pen_);
}

void PrintEngine::DrawArrow(double x, double y, double size, int type) {
    // Shaft half as thick as the size, head three sizes wide and two long, five sizes in all.
    const double length = 5 * size;
    const double shaft = size / 2;
    const double head = 1.5 * size;
    const double headLength = 2 * size;
    // The outline repeats its first point, so drawPolyline draws it closed but unfilled.
    const QPointF outline[8] = {{0, -shaft},
                                {length - headLength, -shaft},
                                {length - headLength, -head},
                                {length, 0},
                                {length - headLength, head},
                                {length - headLength, shaft},
                                {0, shaft},
                                {0, -shaft}};
    QPolygonF polygon;
    for (const QPointF& point : outline) {
        // Type 5 points down: the rightward arrow turned a quarter clockwise.
        const QPointF turned = type == 5 ? QPointF(-point.y(), point.x()) : point;
        polygon << At(x + turned.x(), y + turned.y());
    }
    P().drawPolyline(polygon);
}

void PrintEngine::DrawRoundedBox(const QRect& box, double corner, const QColor& fill) {
    P().save();
    P().setBrush(fill);
    // corner is the full rounding in millimetres; half of it in dots is the radius.
    const double radius = Device(corner) / 2.0;
    P().drawRoundedRect(box, radius, radius);
    P().restore();
}

void PrintEngine::DrawPicture(const QImage& picture, double x, double y, double width, double height) {
    // Positions here are measured from the page's top-left in millimetres, not from the cursor;
    // the picture is stretched to fill the box.
    P().drawImage(QRectF(QPointF(Device(x), Device(y)), QPointF(Device(x + width), Device(y + height))), picture);
}

// The picture is drawn at its own pixel size.
void PrintEngine::DrawPictureNatural(const QImage& picture, double x, double y) {
    P().drawImage(QPointF(Device(x), Device(y)), picture);
}

// --- Translation -----------------------------------------------------------------------------

QString PrintEngine::Translate(const QString& text) {
    // When translation is off, or the language code is "no", the text is returned untouched.
    if (!translationOn_ || languageCode_ == QLatin1String("no")) return text;
    const QString path = LanguageFilePath(languageCode_);
    // A text with no translation comes back unchanged; only a language file that cannot be opened
    // counts as an error.
    if (std::optional<QString> translated = LookUpInLanguageFile(path, text)) return *translated;
    // Translation stops for the rest of this printout at the first failure. The error count
    // carries over between printouts; at six, the setting is turned off and the count starts
    // again.
    translationOn_ = false;
    ++translationErrors_;
    WriteLog(QStringLiteral("FEIL: Finn ikkje språkfila [") + QString::number(translationErrors_) +
             QStringLiteral("] ") + path +
             QStringLiteral(", språkstøtte blir deaktivert for denne utskrifta."));
    if (translationErrors_ >= 6) {
        CurrentReporter().ShowMessage(QStringLiteral("Deaktiverer språkstøtte på grunn av for mange feil."));
        WriteSettingBool(QStringLiteral("UseTranselate"), false);
        translationErrors_ = 0;
    }
    return text;
}

// --- The program-wide engine -----------------------------------------------------------------

namespace {

std::unique_ptr<PrintEngine>& EngineSlot() {
    static std::unique_ptr<PrintEngine> engine;
    return engine;
}

}  // namespace

PrintEngine& ThePrintEngine() {
    // The engine is made on first use.
    if (!EngineSlot()) EngineSlot() = std::make_unique<PrintEngine>();
    return *EngineSlot();
}

// Replaces the engine with a fresh one; references taken from ThePrintEngine before this call no
// longer point to a live engine.
void ResetPrintEngine() { EngineSlot() = std::make_unique<PrintEngine>(); }

}  // namespace dumpvakt
