// TMenuPanelForm: the menu panel, a tall borderless window that slides over the left side of its
// owner and lists commands as rows of a picture and a text. The caller names the rows it wants
// in a short selection text and gets back the tag of the row chosen (0 when none). The rows of
// the catalogue that this program uses are the close row ("C", always shown), "P" (print, with a
// gear picture that opens the print setup instead), "116" (save), "134" (open), "135" (the
// on-screen keyboard) and "E" (the mail settings, which the panel opens itself).
//
// Settings read: "HideMenuIcons" (no pictures), "UseCloseMenu" (the close-menu style: no header,
// the close row first and carrying the caller's caption), "WinPPI" (above 70 the panel is scaled
// from 96 dots per inch to it). Closing the panel clears the shared menu-request flag.
#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QLabel;

namespace dumpvakt {

class ImageButton;

inline constexpr int kMenuPanelCloseTag = 9;
inline constexpr int kMenuPanelPrintTag = 7;
inline constexpr int kMenuPanelPrintSetupTag = 79;
inline constexpr int kMenuPanelSaveTag = 116;
inline constexpr int kMenuPanelOpenTag = 134;
inline constexpr int kMenuPanelKeyboardTag = 135;
inline constexpr int kMenuPanelMailSetupTag = 78;

// How the panel is drawn.
struct MenuPanelStyle {
    bool pictures = true;
    bool closeMenu = false;
    bool menuRequested = false;
};

// Where one shown row goes, in unscaled pixels.
struct MenuPanelRowPlace {
    QString code;
    int tag = 0;
    QRect geometry;
};

// The rows that `selection` shows ("C" put in front of it; a row shows when its code occurs
// anywhere in the text), stacked in the catalogue's order.
std::vector<MenuPanelRowPlace> MenuPanelRowPlaces(const QString& selection, const MenuPanelStyle& style);
// The panel's height: the stacked rows and, unless the menu was requested by the frame's menu
// picture, the bottom strip; at least `ownerHeight`.
int MenuPanelHeight(const std::vector<MenuPanelRowPlace>& rows, const MenuPanelStyle& style, int ownerHeight);

class TMenuPanelForm : public QDialog {
    Q_OBJECT
public:
    explicit TMenuPanelForm(QWidget* owner);

    // Lays the panel out for the caption and the selection, over the owner's client area.
    void Prepare(const QString& caption, const QString& selection);

    QWidget* BackPanel = nullptr;
    ImageButton* MenuImage = nullptr;
    QLabel* CaptionLabel = nullptr;
    QWidget* Bottompanel = nullptr;
    ImageButton* PrintSetupImage = nullptr;

    // The row of a code ("C", "P", "116", ...), its picture and its text.
    QWidget* Row(const QString& code) const;
    ImageButton* RowPicture(const QString& code) const;
    ImageButton* RowText(const QString& code) const;

    // The tag of the row chosen; 0 when nothing was chosen.
    int ChosenTag = 0;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowWidgets {
        QString code;
        int tag = 0;
        QWidget* panel = nullptr;
        ImageButton* picture = nullptr;
        ImageButton* text = nullptr;
    };
    void BuildRows();
    void Choose(int tag);
    int Scaled(int pixels) const;

    QWidget* owner_ = nullptr;
    double scale_ = 1.0;
    QList<RowWidgets> rows_;
};

// Shows the panel modally over `owner` and returns the chosen tag; the print row's gear opens the
// print setup and the mail row the mail settings, and both then give 0.
int ShowMenuPanel(QWidget* owner, const QString& caption, const QString& selection);

// Installs what the print row's gear opens (the print setup window lives with the tools).
void SetPrintSetupOpener(std::function<void()> opener);
// Installs what the mail row "Konfigurer epost" opens (the mail settings live with the tools).
void SetMailSetupOpener(std::function<void()> opener);

}  // namespace dumpvakt
