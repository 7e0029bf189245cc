// TDynMenu: the description of one of the program's own pop-up menus. The owning window fills a
// plain record (InitDynMenu, AddDynMenuItem) and ShowDynMenu shows it modally in a TDynMenuForm
// and answers with the chosen entry's Tag, or -1 when the menu is closed without a choice (a
// click elsewhere, the back picture). Kinds: 0 vertical (the backup window's menu), 1
// horizontal bar, 2 vertical drop-down, 3 pop-up, 4 vertical to the right, 5 check list.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

namespace dumpvakt {

struct TDynMenu;

struct TdynMenuItem {
    QString Caption;
    // Further texts of an entry; not used by this program.
    QString Text1, Text2, Text3;
    // The picture left of the text; a null pixmap for none.
    QPixmap Image;
    int Tag = 0;
    std::uint8_t Group = 0;
    bool Ticked = false;
    bool Visible = true;
    bool Enabled = true;
    // The menu opened when the entry is chosen (not owned).
    TDynMenu* SubMenu = nullptr;
};

inline constexpr int kDynMenuEntries = 51;

struct TDynMenu {
    std::array<TdynMenuItem, kDynMenuEntries> Items;
    int XOffset = 0;
    int YOffset = 0;
    // Screen position of the menu.
    int Left = 0;
    int Top = 0;
    // The owner's client width and height.
    int Width = 0;
    int Height = 0;
    int FirstItem = 0;
    int ItemCount = 0;
    std::uint8_t Group = 1;
    std::uint8_t Kind = 0;
    bool ShowImages = false;
    bool ShowCheckBoxes = false;
    bool ShowBackImage = false;
    // Prefix of the settings that keep a check list's ticks (Name + "_" + index).
    QString Name;
    // The window that owns the menu; the menu window stands over it.
    QPointer<QWidget> Owner;
};

// Clears the record and fills its place (the top-left corner of the owner's client area moved by
// the offsets), its size and its switches for the kind ("HideMenuIcons" hides the pictures).
void InitDynMenu(TDynMenu& menu, QWidget* owner, int xOffset, int yOffset, int kind);

// Fills entry `index` (0 .. 50); a picture switches the pictures on. Throws std::out_of_range
// for an index outside the record.
void AddDynMenuItem(TDynMenu& menu, int index, const QString& caption, const QPixmap& image, int tag);

// Shows the menu modally; the chosen entry's Tag or -1.
int ShowDynMenu(TDynMenu& menu);

// The result of the last menu shown (-1 when nothing was chosen).
int& LastDynMenuResult();

}  // namespace dumpvakt
