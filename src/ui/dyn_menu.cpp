/*
 * Fills a TDynMenu record and shows it modally through TDynMenuForm. InitDynMenu must run first:
 * it resets the record and sets the placement and display options, and then AddDynMenuItem fills
 * item slots by index. ShowDynMenu resets the shared result to -1 before the form runs, so -1
 * comes back whenever the form sets no result.
 */
#include "ui/dyn_menu.h"

#include "environment/settings.h"
#include "ui/dyn_menu_form.h"

#include <stdexcept>

namespace dumpvakt {

int& LastDynMenuResult() {
    static int result = -1;
    return result;
}

void InitDynMenu(TDynMenu& menu, QWidget* owner, int xOffset, int yOffset, int kind) {
    menu = TDynMenu{};
    menu.Kind = static_cast<std::uint8_t>(kind);
    menu.XOffset = xOffset;
    menu.YOffset = yOffset;
    menu.Owner = owner;
    if (owner) {
        // The owner's client area: for a window with a system frame its inside, for the
        // program's borderless windows the whole window.
        const QRect outer = owner->isWindow() ? owner->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const QRect client = owner->isWindow() ? owner->geometry() : outer;
        const int border = (outer.width() - client.width()) / 2;
        menu.Left = xOffset + outer.left() + border;
        menu.Top = yOffset + outer.top() + outer.height() - client.height() - border;
        menu.Width = client.width();
        menu.Height = client.height();
    } else {
        // Without an owner the offsets are screen positions, and the width and height stay at the
        // reset values.
        menu.Left = xOffset;
        menu.Top = yOffset;
    }
    menu.FirstItem = 0;
    menu.ItemCount = 0;
    menu.Group = 1;
    menu.Name.clear();
    menu.ShowBackImage = kind == 0 || kind == 3;
    // HideMenuIcons and kinds 1, 2 and 4 turn pictures off, though an item added later with a
    // picture turns them back on.
    menu.ShowImages = !(ReadSettingBool(QStringLiteral("HideMenuIcons")) || kind == 1 || kind == 2 || kind == 4);
    // Kind 5 shows check boxes instead of pictures.
    if (kind == 5) {
        menu.ShowImages = false;
        menu.ShowCheckBoxes = true;
    } else {
        menu.ShowCheckBoxes = false;
    }
}

void AddDynMenuItem(TDynMenu& menu, int index, const QString& caption, const QPixmap& image, int tag) {
    // Valid slots run from 0 to kDynMenuEntries − 1; any other index throws std::out_of_range.
    if (index < 0 || index >= kDynMenuEntries)
        throw std::out_of_range("Menylinja " + std::to_string(index) + " ligg utanfor menyen");
    TdynMenuItem& item = menu.Items[index];
    item = TdynMenuItem{};
    item.Caption = caption;
    item.Image = image;
    item.Tag = tag;
    item.Group = menu.Group;
    item.Ticked = false;
    item.Visible = true;
    item.Enabled = true;
    item.SubMenu = nullptr;
    // ItemCount counts calls, not distinct slots, so filling a slot twice counts twice.
    ++menu.ItemCount;
    if (!image.isNull()) menu.ShowImages = true;
}

int ShowDynMenu(TDynMenu& menu) {
    LastDynMenuResult() = -1;
    TDynMenuForm form(menu, menu.Owner);
    form.exec();
    return LastDynMenuResult();
}

}  // namespace dumpvakt
