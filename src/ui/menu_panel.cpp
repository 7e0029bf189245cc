/*
 * Lays out and runs the menu panel. MenuPanelRowPlaces turns the selection text and the style from
 * the settings into stacked row rectangles in unscaled pixels. The constructor builds one hidden
 * row per catalogue entry once, and Prepare shows, scales and places only the rows that have a
 * place, then sizes and moves the window over the owner. A click on a row's picture or text stores
 * its tag and closes the dialog, and ShowMenuPanel reads ChosenTag after exec.
 */
#include "ui/menu_panel.h"

#include "environment/desktop_colours.h"
#include "environment/settings.h"
#include "ui/dialog_form.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace dumpvakt {

namespace {

// Layout sizes in unscaled pixels; Scaled turns them into the panel's size by the WinPPI factor.
constexpr int kPanelWidth = 330;
constexpr int kRowWidth = 310;
constexpr int kHeaderHeight = 55;
constexpr int kBottomHeight = 46;
constexpr int kRowsTop = 65;
constexpr int kPlainRowHeight = 40;
constexpr int kPictureRowHeight = 48;
constexpr int kCloseMenuRowHeight = 55;
constexpr int kTextIndent = 30;
constexpr int kPictureSize = 40;
constexpr int kGearSize = 32;
constexpr int kFrameWidth = 2;

struct CatalogueRow {
    const char* code;
    int tag;
    const char* text;
    FrameImage picture;
};

// The rows of the suite's catalogue that this program selects, in the catalogue's order; the
// close row is placed separately (first or last).
constexpr CatalogueRow kCatalogue[] = {
    {"P", kMenuPanelPrintTag, "Utskrift", FrameImage::Print},
    {"116", kMenuPanelSaveTag, "Lagre til disk", FrameImage::SaveFile},
    {"134", kMenuPanelOpenTag, "Opne fil", FrameImage::NextMenu},
    {"135", kMenuPanelKeyboardTag, "Skjermtastatur", FrameImage::Menu},
    {"E", kMenuPanelMailSetupTag, "Konfigurer epost", FrameImage::Mail},
};
constexpr CatalogueRow kCloseRow = {"C", kMenuPanelCloseTag, "Lukk vindauge", FrameImage::Close};

// Function-local statics that stay empty until SetPrintSetupOpener or SetMailSetupOpener installs
// a callback.
std::function<void()>& PrintSetupOpener() {
    static std::function<void()> opener;
    return opener;
}

std::function<void()>& MailSetupOpener() {
    static std::function<void()> opener;
    return opener;
}

// Read at every Prepare, so a changed setting or menu-request flag takes effect at the next
// showing.
MenuPanelStyle CurrentStyle() {
    MenuPanelStyle style;
    style.pictures = !ReadSettingBool(QStringLiteral("HideMenuIcons"));
    style.closeMenu = ReadSettingBool(QStringLiteral("UseCloseMenu"));
    style.menuRequested = MenuRequested();
    return style;
}

}  // namespace

void SetPrintSetupOpener(std::function<void()> opener) { PrintSetupOpener() = std::move(opener); }
void SetMailSetupOpener(std::function<void()> opener) { MailSetupOpener() = std::move(opener); }

std::vector<MenuPanelRowPlace> MenuPanelRowPlaces(const QString& selection, const MenuPanelStyle& style) {
    // The "C" prefix makes the close row always match. Matching is a plain substring test: "P116"
    // shows P, 116 and C, and "1345" would also match "134".
    const QString selected = QStringLiteral("C") + selection;
    std::vector<CatalogueRow> order;
    if (style.closeMenu) order.push_back(kCloseRow);
    for (const CatalogueRow& row : kCatalogue) order.push_back(row);
    if (!style.closeMenu) order.push_back(kCloseRow);

    std::vector<MenuPanelRowPlace> places;
    // The close-menu style has no header, so its rows start at 0; otherwise they start at 65,
    // below the 55-pixel header.
    int top = style.closeMenu ? 0 : kRowsTop;
    for (const CatalogueRow& row : order) {
        const QString code = QLatin1String(row.code);
        if (!selected.contains(code)) continue;
        const bool close = row.tag == kMenuPanelCloseTag;
        // Example, default style with selection "P": rows are 48 high at x 0, so P sits at y 65
        // and C at 113. Without pictures and without a menu request, rows are 40 high and indented
        // by 30. In close-menu style, each row but the close row is 55 high at x 0.
        int height = style.pictures || style.menuRequested ? kPictureRowHeight : kPlainRowHeight;
        int left = style.pictures ? 0 : kTextIndent;
        if (style.closeMenu && !close) {
            height = kCloseMenuRowHeight;
            left = 0;
        }
        places.push_back({code, row.tag, QRect(left, top, kRowWidth, height)});
        top += height;
    }
    return places;
}

int MenuPanelHeight(const std::vector<MenuPanelRowPlace>& rows, const MenuPanelStyle& style, int ownerHeight) {
    // QRect::bottom() is top+height-1, hence the +1. In the example above, C ends at 161, the
    // 46-pixel strip gives 207, and the result is then raised to ownerHeight if that is larger.
    int height = rows.empty() ? (style.closeMenu ? 0 : kRowsTop) : rows.back().geometry.bottom() + 1;
    if (!style.menuRequested) height += kBottomHeight;
    return std::max(height, ownerHeight);
}

TMenuPanelForm::TMenuPanelForm(QWidget* owner) : QDialog(owner), owner_(owner) {
    setObjectName(QStringLiteral("MenuPanelForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const int ppi = ReadSettingInt(QStringLiteral("WinPPI"));
    // At 70 or below the scale stays 1; for example, 144 gives 1.5.
    if (ppi > 70) scale_ = ppi / 96.0;

    BackPanel = new QWidget(this);
    BackPanel->setObjectName(QStringLiteral("BackPanel"));
    MenuImage = new ImageButton(BackPanel);
    MenuImage->setObjectName(QStringLiteral("MenuImage"));
    CaptionLabel = new QLabel(BackPanel);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    Bottompanel = new QWidget(this);
    Bottompanel->setObjectName(QStringLiteral("Bottompanel"));
    auto* bottomGear = new QLabel(Bottompanel);
    bottomGear->setObjectName(QStringLiteral("BottomGear"));
    bottomGear->setPixmap(DrawFrameImage(FrameImage::Setup, QSize(Scaled(kGearSize), Scaled(kGearSize)), Qt::white));
    bottomGear->setGeometry(Scaled(10), Scaled(7), Scaled(kGearSize), Scaled(kGearSize));
    // The header's menu picture closes the panel with tag 0, the same as nothing chosen.
    connect(MenuImage, &ImageButton::clicked, this, [this] { Choose(0); });
    BuildRows();
}

// Rounds half up: 55 at scale 1.25 is 68.75 and gives 69.
int TMenuPanelForm::Scaled(int pixels) const { return int(pixels * scale_ + 0.5); }

void TMenuPanelForm::BuildRows() {
    // Each row gets its widgets once, hidden; Prepare decides on every call which rows show and
    // where. The picture and the text both carry and choose the row's tag.
    const auto add = [this](const CatalogueRow& row) {
        RowWidgets widgets;
        widgets.code = QLatin1String(row.code);
        widgets.tag = row.tag;
        widgets.panel = new QWidget(this);
        widgets.panel->setObjectName(QStringLiteral("Row") + widgets.code);
        widgets.picture = new ImageButton(widgets.panel);
        widgets.picture->setObjectName(QStringLiteral("Picture") + widgets.code);
        widgets.picture->SetTag(row.tag);
        widgets.picture->setPixmap(
            DrawFrameImage(row.picture, QSize(Scaled(kPictureSize) - 8, Scaled(kPictureSize) - 8), Qt::white));
        widgets.text = new ImageButton(widgets.panel);
        widgets.text->setObjectName(QStringLiteral("Text") + widgets.code);
        widgets.text->SetTag(row.tag);
        widgets.text->setText(QString::fromUtf8(row.text));
        widgets.text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const int tag = row.tag;
        connect(widgets.picture, &ImageButton::clicked, this, [this, tag] { Choose(tag); });
        connect(widgets.text, &ImageButton::clicked, this, [this, tag] { Choose(tag); });
        // Lets eventFilter see the pointer entering the close row's text.
        if (tag == kMenuPanelCloseTag) widgets.text->installEventFilter(this);
        if (tag == kMenuPanelPrintTag) {
            PrintSetupImage = new ImageButton(widgets.panel);
            PrintSetupImage->setObjectName(QStringLiteral("PrintSetupImage"));
            PrintSetupImage->setToolTip(QStringLiteral("Skriveroppsett"));
            PrintSetupImage->SetTag(kMenuPanelPrintSetupTag);
            PrintSetupImage->setPixmap(
                DrawFrameImage(FrameImage::Setup, QSize(Scaled(kGearSize), Scaled(kGearSize)), Qt::white));
            connect(PrintSetupImage, &ImageButton::clicked, this, [this] { Choose(kMenuPanelPrintSetupTag); });
        }
        widgets.panel->hide();
        rows_.append(widgets);
    };
    for (const CatalogueRow& row : kCatalogue) add(row);
    add(kCloseRow);
}

QWidget* TMenuPanelForm::Row(const QString& code) const {
    for (const RowWidgets& row : rows_)
        if (row.code == code) return row.panel;
    return nullptr;
}

ImageButton* TMenuPanelForm::RowPicture(const QString& code) const {
    for (const RowWidgets& row : rows_)
        if (row.code == code) return row.picture;
    return nullptr;
}

ImageButton* TMenuPanelForm::RowText(const QString& code) const {
    for (const RowWidgets& row : rows_)
        if (row.code == code) return row.text;
    return nullptr;
}

void TMenuPanelForm::Prepare(const QString& caption, const QString& selection) {
    const MenuPanelStyle style = CurrentStyle();
    // A panel opened from the frame's menu picture takes the frame colour; otherwise it takes the
    // menu-panel colour.
    const QColor background = ToQColor(style.menuRequested ? DesktopColours().Frame : DesktopColours().MenuPanel);
    FillBackground(this, background, Qt::white);

    // The header row, unless the close row carries the caption.
    BackPanel->setVisible(!style.closeMenu);
    BackPanel->setGeometry(0, 0, Scaled(kPanelWidth), Scaled(kHeaderHeight));
    MenuImage->setGeometry(0, 0, Scaled(kHeaderHeight), Scaled(kHeaderHeight));
    MenuImage->setPixmap(DrawFrameImage(FrameImage::Menu, QSize(Scaled(36), Scaled(36)), Qt::white));
    MenuImage->setVisible(style.pictures);
    CaptionLabel->setGeometry(Scaled(kHeaderHeight + 5), 0, Scaled(kPanelWidth - kHeaderHeight - 10), Scaled(kHeaderHeight));
    CaptionLabel->setFont(FrameFontPoints(18));
    CaptionLabel->setText(caption);

    const std::vector<MenuPanelRowPlace> places = MenuPanelRowPlaces(selection, style);
    for (RowWidgets& row : rows_) {
        const auto place = std::find_if(places.begin(), places.end(),
                                        [&](const MenuPanelRowPlace& p) { return p.code == row.code; });
        if (place == places.end()) {
            row.panel->hide();
            continue;
        }
        const QRect g = place->geometry;
        row.panel->setGeometry(Scaled(g.x()), Scaled(g.y()), Scaled(g.width()), Scaled(g.height()));
        const bool close = row.tag == kMenuPanelCloseTag;
        if (close) {
            // In close-menu style the close row is the header: it carries the caller's caption, or
            // none on a menu request, at 22 points.
            row.text->setText(style.closeMenu ? (style.menuRequested ? QString() : caption)
                                              : QStringLiteral("Lukk vindauge"));
            row.text->setFont(FrameFontPoints(style.closeMenu ? 22 : 14));
        } else {
            row.text->setFont(FrameFontPoints(14));
        }
        const int height = row.panel->height();
        const int picture = Scaled(kPictureSize);
        row.picture->setVisible(style.pictures);
        // Centred vertically: in a 48-pixel row at scale 1, the 40-pixel picture sits at y 4.
        row.picture->setGeometry(Scaled(4), (height - picture) / 2, picture, picture);
        // At scale 1 the text starts at 4+40+10 = 54 with pictures, or at 10 without them.
        const int textLeft = style.pictures ? Scaled(4) + picture + Scaled(10) : Scaled(10);
        int textRight = row.panel->width();
        if (row.tag == kMenuPanelPrintTag) {
            // The gear box is 32+8 = 40 at scale 1, taken from the right of the print row's text
            // only when pictures show.
            const int gear = Scaled(kGearSize) + Scaled(8);
            PrintSetupImage->setGeometry(row.panel->width() - gear, (height - gear) / 2, gear, gear);
            PrintSetupImage->setVisible(style.pictures);
            if (style.pictures) textRight -= gear;
        }
        row.text->setGeometry(textLeft, 0, textRight - textLeft, height);
        row.panel->show();
    }

    const int ownerHeight = owner_ ? owner_->height() : 0;
    // Passing 0 keeps the owner out of this scaled value; the owner's height, which is not scaled
    // again, is applied below.
    const int height = Scaled(MenuPanelHeight(places, style, 0));
    Bottompanel->setVisible(!style.menuRequested);
    QPoint topLeft = owner_ ? owner_->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    int panelHeight = std::max(height, ownerHeight);
    // On a menu request with the owner away from the screen origin, the panel is inset by the
    // 2-pixel frame at the left and top and shortened by twice that.
    if (style.menuRequested && topLeft.x() != 0 && topLeft.y() != 0) {
        topLeft += QPoint(kFrameWidth, kFrameWidth);
        panelHeight -= 2 * kFrameWidth;
    }
    setFixedSize(Scaled(kPanelWidth), panelHeight);
    // Placed only after the final height is known, so the strip sits at the very bottom.
    Bottompanel->setGeometry(0, panelHeight - Scaled(kBottomHeight), Scaled(kPanelWidth), Scaled(kBottomHeight));
    move(topLeft);
    // Reset, so a panel closed without a choice reports 0.
    ChosenTag = 0;
}

void TMenuPanelForm::Choose(int tag) {
    ChosenTag = tag;
    close();
}

void TMenuPanelForm::done(int result) {
    // Escape, close() and Choose all end here, so the shared menu-request flag is cleared however
    // the panel closes.
    MenuRequested() = false;
    QDialog::done(result);
}

bool TMenuPanelForm::eventFilter(QObject* watched, QEvent* event) {
    // Merely pointing at the close row's text closes the panel.
    if (event->type() == QEvent::Enter && watched == RowText(QStringLiteral("C"))) {
        Choose(0);
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

int ShowMenuPanel(QWidget* owner, const QString& caption, const QString& selection) {
    TMenuPanelForm panel(owner);
    panel.Prepare(caption, selection);
    panel.exec();
    const int tag = panel.ChosenTag;
    // The two setup tags are handled here after the panel has closed, and the caller gets 0. With
    // no callback installed, nothing happens.
    if (tag == kMenuPanelPrintSetupTag) {
        if (PrintSetupOpener()) PrintSetupOpener()();
        return 0;
    }
    if (tag == kMenuPanelMailSetupTag) {
        if (MailSetupOpener()) MailSetupOpener()();
        return 0;
    }
    return tag;
}

}  // namespace dumpvakt
