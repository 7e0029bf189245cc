/*
 * Copies the menu record, creates the three fixed frame pictures and then lays out either a
 * horizontal bar (kind 1) or a column (every other kind), calling AddLine once per shown entry to
 * create its label, optional picture, tick box and submenu arrow and keep them in lines_. Clicking
 * an enabled label or picture calls Choose. For a check list Choose flips the ticks and stores
 * them in the settings, and for an entry with a submenu it opens that submenu through ShowDynMenu.
 * It then writes the result into LastDynMenuResult() and accepts the dialog. Choose sets Closing,
 * which the hover filter and leaveEvent read: a menu that is making its choice turns its lines
 * cyan on leave, and the pointer leaving it while a submenu is open does not close it.
 */
#include "ui/dyn_menu_form.h"

#include "environment/desktop_colours.h"
#include "environment/settings.h"
#include "ui/dyn_menu_layout.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace dumpvakt {

namespace {

// Line text colours: under the pointer, at rest, on leave while a choice is being made, and for a
// disabled entry.
const QColor kHover(Qt::yellow);
const QColor kNormal(Qt::white);
const QColor kClosing(Qt::cyan);
const QColor kDisabled(Qt::gray);

// Only the WindowText role is replaced, so the rest of the palette the label inherited stays as it
// was.
void SetTextColour(QWidget* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Settings key of one entry's tick, e.g. Name "List" and index 3 give "List_3".
QString TickKey(const TDynMenu& menu, int index) { return menu.Name + u'_' + QString::number(index); }

}  // namespace

// MainMenu is a value member, so ticks changed in this window change the copy and not the caller's
// record.
TDynMenuForm::TDynMenuForm(const TDynMenu& menu, QWidget* parent) : QDialog(parent), MainMenu(menu) {
    setObjectName(QStringLiteral("DynMenuForm"));
    // Qt::Popup makes the window close when the user clicks outside it, which is how a click
    // elsewhere ends the menu.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    FillBackground(this, ToQColor(DesktopColours().MenuPanel), kNormal);

    // The back picture is hidden until BuildVertical's layout asks for it; its click goes through
    // Choose with index -1, so no entry is touched and the result is -1.
    rBackImage = new ImageButton(this);
    rBackImage->setObjectName(QStringLiteral("rBackImage"));
    rBackImage->setFixedSize(kBackImageSize, kBackImageSize);
    rBackImage->setPixmap(DrawFrameImage(FrameImage::Back, QSize(kBackImageSize, kBackImageSize), kNormal));
    rBackImage->SetTag(-1);
    rBackImage->hide();
    MenuImage26 = new ImageButton(this);
    MenuImage26->setObjectName(QStringLiteral("MenuImage26"));
    MenuImage26->setFixedSize(26, 26);
    MenuImage26->setPixmap(DrawFrameImage(FrameImage::Menu, QSize(26, 26), kNormal));
    MenuImage26->hide();
    // The small close picture closes the window without calling Choose, so LastDynMenuResult() is
    // not written on this path.
    SmallCloseImage = new ImageButton(this);
    SmallCloseImage->setObjectName(QStringLiteral("SmallCloseImage"));
    SmallCloseImage->setFixedSize(20, 20);
    SmallCloseImage->setPixmap(DrawFrameImage(FrameImage::Close, QSize(20, 20), kNormal));
    SmallCloseImage->hide();
    connect(rBackImage, &ImageButton::clicked, this, [this] { Choose(-1, -1); });
    connect(SmallCloseImage, &ImageButton::clicked, this, [this] { close(); });

    // Copied before building because BuildVertical, AddLine and Choose all read these members
    // instead of the record.
    ShowImages = MainMenu.ShowImages;
    ShowCheckBoxes = MainMenu.ShowCheckBoxes;
    // Only kind 1 is a bar; kinds 0, 2, 3, 4 and 5 all take the column layout.
    if (MainMenu.Kind == 1)
        BuildHorizontalBar();
    else
        BuildVertical();
}

void TDynMenuForm::BuildVertical() {
    const int kind = MainMenu.Kind;
    // Caps ItemCount at the record's size so Items is never indexed past entry 50; entries
    // FirstItem .. last-1 are shown.
    const int last = std::min(MainMenu.ItemCount, kDynMenuEntries);
    if (kind == 5) {
        // A check list shows the ticks kept in the settings.
        for (int i = MainMenu.FirstItem; i <= last && i < kDynMenuEntries; ++i)
            MainMenu.Items[i].Ticked = ReadSettingBool(TickKey(MainMenu, i));
    }
    // The font is set before the metrics are taken, so measurements match the text the labels will
    // draw.
    setFont(FrameFontPoints(ShowImages ? 14 : 12));
    const QFontMetrics metrics(font());
    MenuLineHeight = kMenuLineHeight;
    // With pictures every line is 40 px high; without, it is the text height times 2.0 for a
    // pop-up (kind 3) or 1.3 otherwise, e.g. a text height of 20 gives 40 or 26.
    if (!ShowImages) MenuLineHeight = TextLineHeight(metrics.height(), kind == 3 ? 2.0 : 1.3);

    // All labels share the width of the widest shown caption.
    LabelWidth = 0;
    for (int i = MainMenu.FirstItem; i < last; ++i)
        LabelWidth = std::max(LabelWidth, metrics.horizontalAdvance(MainMenu.Items[i].Caption));

    VerticalMenuInput input;
    // The max with 0 keeps the line count from going negative when FirstItem lies past last.
    input.lines = std::max(0, last - MainMenu.FirstItem);
    input.showImages = ShowImages;
    input.showCheckBoxes = ShowCheckBoxes;
    // A pop-up always shows the back picture, a drop-down never does, and every other kind shows
    // it only when the record asks.
    input.showBackImage = kind == 3 || (MainMenu.ShowBackImage && kind != 2);
    input.lineHeight = MenuLineHeight;
    input.labelWidth = LabelWidth;
    // A drop-down starts its first line at the window's top edge; the other kinds start below the
    // top margin.
    input.firstLineTop = kind == 2 ? 0 : kMenuTopMargin;
    const VerticalMenuLayout layout = LayOutVerticalMenu(input);
    // The menu that opens to the right keeps an empty strip along its left edge.
    const int strip = kind == 4 ? 20 : 0;

    if (input.showBackImage) {
        rBackImage->move(layout.backImage);
        rBackImage->show();
    }
    for (int i = MainMenu.FirstItem; i < last; ++i) {
        // lineTops counts from the first shown line, so the entry index is shifted by FirstItem.
        const int top = layout.lineTops.at(i - MainMenu.FirstItem);
        AddLine(i, QRect(strip + layout.labelLeft, top, LabelWidth, MenuLineHeight), strip + layout.pictureLeft);
    }
    // The window stands at the record's Left and Top and is widened by the strip that kind 4 adds.
    setGeometry(MainMenu.Left, MainMenu.Top, layout.size.width() + strip, layout.size.height());
}

void TDynMenuForm::BuildHorizontalBar() {
    setFont(FrameFontPoints(12));
    const QFontMetrics metrics(font());
    // The bar's height is 1.5 times the text height; the menu picture sits at x 4, centred in it,
    // and the first caption starts at 4 + 26 + 10 = 40.
    MenuLineHeight = TextLineHeight(metrics.height(), 1.5);
    MenuImage26->move(4, (MenuLineHeight - MenuImage26->height()) / 2);
    MenuImage26->show();
    int x = 4 + MenuImage26->width() + 10;
    const int last = std::min(MainMenu.ItemCount, kDynMenuEntries);
    for (int i = MainMenu.FirstItem; i < last; ++i) {
        const TdynMenuItem& item = MainMenu.Items[i];
        if (!item.Visible) continue;
        const int width = metrics.horizontalAdvance(item.Caption);
        // Hidden entries take no room; each caption is followed by a 20 px gap, and a pictureLeft
        // of -1 keeps pictures out of the bar.
        AddLine(i, QRect(x, 0, width, MenuLineHeight), -1);
        x += width + 20;
    }
    // The bar is at least as wide as the owner's client width and grows when the captions need
    // more; the close picture stands 6 px from its right end.
    const int width = std::max(MainMenu.Width, x);
    SmallCloseImage->move(width - SmallCloseImage->width() - 6, (MenuLineHeight - SmallCloseImage->height()) / 2);
    SmallCloseImage->show();
    setGeometry(MainMenu.Left, MainMenu.Top, width, MenuLineHeight);
}

void TDynMenuForm::AddLine(int index, const QRect& labelRect, int pictureLeft) {
    const TdynMenuItem& item = MainMenu.Items[index];
    Line line;
    line.index = index;
    QRect rect = labelRect;

    // The bar never gets tick boxes; in kind 4 the box moves right by the same 20 px strip as the
    // labels.
    if (ShowCheckBoxes && MainMenu.Kind != 1) {
        line.tick = new QCheckBox(this);
        line.tick->setChecked(item.Ticked);
        line.tick->setGeometry(kMenuLeftMargin + (MainMenu.Kind == 4 ? 20 : 0), rect.top(),
                               kMenuCheckWidth + kMenuCheckMargin, rect.height());
        // Toggling a box only changes the copy's tick; the settings are written only from Choose.
        connect(line.tick, &QCheckBox::toggled, this, [this, index](bool on) { MainMenu.Items[index].Ticked = on; });
    }
    // A negative pictureLeft suppresses the picture even when pictures are switched on.
    if (ShowImages && pictureLeft >= 0) {
        line.picture = new ImageButton(this);
        line.picture->setGeometry(pictureLeft, rect.top() + (rect.height() - kMenuIconSize) / 2, kMenuIconSize,
                                  kMenuIconSize);
        line.picture->SetTag(item.Tag);
        // An entry without an image still gets an empty, clickable picture box.
        if (!item.Image.isNull())
            line.picture->setPixmap(item.Image.scaled(kMenuIconSize, kMenuIconSize, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
    }

    line.label = new ImageButton(this);
    line.label->setText(item.Caption);
    line.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line.label->setGeometry(rect);
    line.label->SetTag(item.Tag);
    line.label->setObjectName(QStringLiteral("MenuLine%1").arg(index));
    // Only enabled entries get the hover filter and the click connection, so a disabled line
    // neither lights up nor makes a choice.
    if (item.Enabled) {
        SetTextColour(line.label, kNormal);
        line.label->installEventFilter(this);
        connect(line.label, &ImageButton::clicked, this, [this, index, tag = item.Tag] { Choose(index, tag); });
        if (line.picture) {
            line.picture->installEventFilter(this);
            connect(line.picture, &ImageButton::clicked, this, [this, index, tag = item.Tag] { Choose(index, tag); });
        }
    } else {
        SetTextColour(line.label, kDisabled);
        line.label->setCursor(Qt::ArrowCursor);
        if (line.picture) line.picture->setCursor(Qt::ArrowCursor);
    }
    // The arrow stands 6 px after the caption's drawn text, not after the label's full width, and
    // lets mouse events through to the widget beneath.
    if (item.SubMenu) {
        line.next = new ImageButton(this);
        line.next->setPixmap(DrawFrameImage(FrameImage::NextMenu, QSize(17, 17), kNormal));
        line.next->setGeometry(rect.left() + QFontMetrics(font()).horizontalAdvance(item.Caption) + 6,
                               rect.top() + (rect.height() - 17) / 2, 17, 17);
        line.next->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // lines_ holds only the shown entries in build order, so lookups go by entry index rather than
    // list position.
    lines_.append(line);
}

// Linear search; nullptr for an entry that was skipped or lies outside the shown range.
const TDynMenuForm::Line* TDynMenuForm::FindLine(int index) const {
    for (const Line& line : lines_)
        if (line.index == index) return &line;
    return nullptr;
}

ImageButton* TDynMenuForm::LineLabel(int index) const {
    const Line* line = FindLine(index);
    return line ? line->label : nullptr;
}

ImageButton* TDynMenuForm::LinePicture(int index) const {
    const Line* line = FindLine(index);
    return line ? line->picture : nullptr;
}

QCheckBox* TDynMenuForm::LineTick(int index) const {
    const Line* line = FindLine(index);
    return line ? line->tick : nullptr;
}

void TDynMenuForm::Choose(int index, int tag) {
    // Set first so that leaveEvent does not close this menu while a submenu is open or the dialog
    // is being accepted.
    Closing = true;
    int result = tag;
    if (index >= 0) {
        TdynMenuItem& item = MainMenu.Items[index];
        // In a check list the chosen entry's tick flips, then every entry's tick is written under
        // its TickKey.
        if (ShowCheckBoxes) {
            item.Ticked = !item.Ticked;
            for (int i = MainMenu.FirstItem; i <= MainMenu.ItemCount && i < kDynMenuEntries; ++i)
                WriteSettingBool(TickKey(MainMenu, i), MainMenu.Items[i].Ticked);
        }
        // Kind 4 never opens a submenu here; its result is the entry's own tag.
        if (item.SubMenu && MainMenu.Kind != 4) {
            const Line* line = FindLine(index);
            TDynMenu& sub = *item.SubMenu;
            // The line's rectangle in screen coordinates: a bar opens the submenu below the bar at
            // the caption's left edge, a column opens it at this window's right edge at the line's
            // top.
            const QRect lineRect(line->label->mapToGlobal(QPoint(0, 0)), line->label->size());
            if (MainMenu.Kind == 1) {
                sub.Left = lineRect.left();
                sub.Top = frameGeometry().bottom() + 1;
            } else {
                sub.Left = frameGeometry().right() + 1;
                sub.Top = lineRect.top();
            }
            const int subResult = ShowDynMenu(sub);
            // A submenu closed without a choice leaves this menu open and ready again, with
            // nothing written.
            if (subResult == -1) {
                Closing = false;
                return;
            }
            // In the bar the result carries the bar position, e.g. bar entry index 1 and submenu
            // tag 7 give 207; column kinds pass the submenu's tag through unchanged.
            result = MainMenu.Kind == 1 ? subResult + (index + 1) * 100 : subResult;
        }
    }
    LastDynMenuResult() = result;
    accept();
}

bool TDynMenuForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a line's label or picture colours that label yellow, Leave turns it white, or cyan
    // while Closing; the event always goes on to the widget.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        for (const Line& line : lines_) {
            if (watched != line.label && watched != line.picture) continue;
            const QColor colour = event->type() == QEvent::Enter ? kHover : (Closing ? kClosing : kNormal);
            SetTextColour(line.label, colour);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDynMenuForm::leaveEvent(QEvent* event) {
    QDialog::leaveEvent(event);
    const int kind = MainMenu.Kind;
    // Drop-downs, right-opening menus and check lists close as soon as the pointer leaves them,
    // unless a choice is under way; the other kinds stay open until a click.
    if (!Closing && (kind == 2 || kind == 4 || kind == 5)) close();
}

}  // namespace dumpvakt
