// The page header with the company's data and the owner line, and the letterhead of the test
// page.
#include "tools/print_engine.h"

#include "database/shared_database.h"
#include "environment/folders.h"
#include "environment/regional_format.h"
#include "environment/settings.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace dumpvakt {

namespace {

QString Setting(const char* key) { return ReadSettingText(QLatin1String(key)); }

}  // namespace

// Builds the line from left to right. When PrintOwnerInfo is set it starts with "[time  initials]
// ". Then come the company name, postal code, place and telephone, the telefax only when that
// setting is non-empty, and the org number and e-mail. For example, page 2 of 5 with
// Skriver_BrevSidenummer at 1 ends in "  -  side 2 av 5". The " av N" part depends only on
// pageCount_ > 0, so with the page-number setting off and a count of 3 the line ends in the e-mail
// followed by " av 3".
QString PrintEngine::OwnerLine() const {
    QString line;
    if (ReadSettingBool(QStringLiteral("PrintOwnerInfo")))
        line = u'[' + NowText() + QStringLiteral("  ") + LogonUser().Initials + QStringLiteral("]  ");
    line += Setting("Firma_Navn") + u' ' + Setting("Firma_PostNr") + u' ' + Setting("Firma_PostSted") + u' ' +
            QStringLiteral("Telefon") + QStringLiteral(": ") + Setting("Firma_Telefon");
    const QString telefax = Setting("Firma_Telefax");
    if (!telefax.isEmpty()) line += QStringLiteral(" Telefax: ") + telefax;
    line += QStringLiteral(" Org.nr: ") + Setting("Firma_OrgNr") + QStringLiteral("  E-post:") + Setting("Firma_Epost");
    if (ReadSettingInt(QStringLiteral("Skriver_BrevSidenummer")) == 1)
        line += QStringLiteral("  -  side ") + QString::number(pageNumber_);
    if (pageCount_ > 0) line += QStringLiteral(" av ") + QString::number(pageCount_);
    return line;
}

// The owner line is built before any drawing starts. The cursor goes to the margins, and an empty
// header-font setting is filled with Verdana and written back, so later reads of
// Skriver_HeaderFont find a value.
void PrintEngine::PrintPageHeader(const QString& documentName, bool ownerAtFoot) {
    documentName_ = documentName;
    SetBold(false);
    const QString owner = OwnerLine();

    SetOriginX(0);
    SetOriginY(0);
    SetPenWidth(1);
    QString titleFont = ReadSettingText(QStringLiteral("Skriver_HeaderFont"));
    if (titleFont.isEmpty()) {
        titleFont = QStringLiteral("Verdana");
        WriteSettingText(QStringLiteral("Skriver_HeaderFont"), titleFont);
    }
    SetFont(titleFont, 18);

    // Preprinted paper already carries the company's print. PrnLHJH at 1 puts the document name at
    // the right; any other value puts it at the left.
    const bool preprinted = ReadSettingInt(QStringLiteral("Skriver_FortryktHeader")) == 1;
    if (preprinted) {
        // Letter paper with the company's print: only the document name.
        if (ReadSettingInt(QStringLiteral("PrnLHJH")) == 1)
            TextRightAligned(0, documentName_);
        else
            TextInColumn(0, documentName_);
        NextLine(1);
        SetFont(BodyFont(), 8);
    } else {
        const QString logo = LogoFile();
        // A logo is drawn only while an output is running, never on the drawing area, and only
        // when UseLogo is set and the file exists. On a PDF it is stretched to 55 by 15 mm; on the
        // printer it is drawn at natural size. Otherwise the company name is printed as text.
        if (outputRunning_ && ReadSettingBool(QStringLiteral("UseLogo")) && QFileInfo::exists(logo)) {
            const QImage picture(logo);
            if (pdfOutput_)
                DrawPicture(picture, cursorX_ + 1, cursorY_, 55, 15);
            else
                DrawPictureNatural(picture, cursorX_ + 1, cursorY_);
        } else {
            TextInColumn(0, Setting("Firma_Navn"));
        }
        TextRightAligned(0, documentName_);
        NextLine(1);
        SetFont(BodyFont(), 8);
        if (ownerAtFoot) {
            // In the bottom margin, below the printable area, but never past what the paper
            // (or the printer) can show.
            SetFontSize(6);
            const int height = TextHeight(QStringLiteral("@My"));
            // Takes the higher of two rows: just below the bottom edge, or one text height above
            // the lowest printable row. For example, bottom edge 1000, height 20 and printable
            // bottom 1100 give min(1030, 1080) = 1030; with a printable bottom of 1040 it gives
            // 1020.
            const int top = std::min(bottomEdge_ + height + 10, printableBottom_ - height);
            DrawTextTopLeft(leftEdge_, top, Translate(owner));
            SetFontSize(8);
        } else {
            TextInColumn(0, owner);
        }
    }

    SetFont(QStringLiteral("Verdana"), 5);
    // On the 96 dpi A4 drawing area this is 1123 / 3.78 = 297 mm. It is 0 while no scale has been
    // set, which avoids dividing by zero.
    const int pageHeightMm = scale_ > 0 ? int(std::trunc(drawingHeight_ / scale_)) : 0;
    // The side text is drawn rotated at angle 900, at half the page height. The cursor column is
    // subtracted so the text's column does not move with the cursor.
    RotatedText(900, 3 - cursorX_, pageHeightMm / 2.0, kPrintSideText);
    SetFontSize(8);
    NextLine(2);
    // On preprinted paper the Skriver_Logojustering setting adds that many extra lines to clear
    // the printed letterhead. A setting of 0 adds none.
    if (preprinted) NextLine(ReadSettingInt(QStringLiteral("Skriver_Logojustering")));
}

void PrintEngine::PrintLetterhead(const QString& title) {
    DrawFrame();
    SetOriginX(5);
    SetOriginY(25);
    // The grid is drawn from the origin at (5, 25) and stops 5 mm inside the right and bottom
    // edges.
    DrawGridWithin(4, 4, QColor(176, 255, 255), rightEdge_ - Device(5), bottomEdge_ - Device(5));
    SetOriginX(0);
    SetOriginY(0);
    SetPenWidth(2);
    SetPenColour(Qt::black);

    // Dividing the device-pixel width by scale_ gives the printable width in millimetres, so the
    // rule spans the full width at 20 mm.
    DrawLine(0, 20, (rightEdge_ - leftEdge_) / scale_, 0);
    // The green title box runs from the centre column to 1 mm inside the right edge, and from 1 to
    // 19 mm below the cursor.
    const QRect box(QPoint(Device(cursorX_ + centerColumn_ + 1), Device(cursorY_ + 1)),
                    QPoint(rightEdge_ - Device(1), Device(cursorY_ + 19)));
    DrawRoundedBox(box, 5, QColor(0, 128, 0));

    SetFont(QStringLiteral("Arial"), 20);
    SetBold(true);
    SetTextColour(Qt::white);
    TextAt(centerColumn_ + 4, 2, title);
    SetTextColour(Qt::black);
    SetBold(false);
    const QString headerFont = ReadSettingText(QStringLiteral("Skriver_HeaderFont"));
    // Keeps the 20 pt size set above and changes only the family, to the header font.
    SetFont(headerFont.isEmpty() ? QStringLiteral("Verdana") : headerFont, font_.pointSizeF());
    TextAt(4, 2, Setting("Firma_Navn"));
    SetFont(QStringLiteral("Arial"), 12);
    TextAt(4, 14, Setting("Firma_PostNr") + u' ' + Setting("Firma_PostSted"));

    SetFont(QStringLiteral("Arial"), 6);
    SetOriginX(60);
    SetOriginY(3);
    // With advanceAfterLabels_ on, each LabelLine moves down a line. widestText_ is reset so it
    // measures only these labels. The value column then starts at 62 plus the widest label, that
    // is 2 beyond the label column's 60. advanceAfterLabels_ stays on after this method returns.
    advanceAfterLabels_ = true;
    widestText_ = 0;
    for (const char* label : {"epost:", "telefon:", "telefax:", "mobiltlf.:", "org.nr.:"})
        LabelLine(QLatin1String(label));
    SetOriginX(widestText_ + 62);
    SetOriginY(3);
    for (const char* key : {"Firma_Epost", "Firma_Telefon", "Firma_Telefax", "Firma_Mobil", "Firma_OrgNr"})
        LabelLine(Setting(key));

    SetOriginX(0);
    SetOriginY(0);
    SetPenWidth(1);
}

}  // namespace dumpvakt
