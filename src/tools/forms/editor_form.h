// TEditorForm: the plain-text editor, one window for the whole run (created on first use and
// kept), used as the log viewer. It shows the program's current file in Memo1, with a free
// second pane Memo2, an opacity slider, an on-screen keyboard and a context menu of searches,
// sorting and line and letter repairs (the rules live in editor_text_rules.h). Its header menu
// (the menu panel) prints, saves in a chosen encoding, opens a file, shows the keyboard and
// opens the mail settings.
// A file is saved in the encoding and with the line ends it was read with, so that looking at a
// file never changes it; closing asks whether to save only when the text was changed, and
// remembers the file under "EditorFileName".
#pragma once

#include "tools/editor_text_file.h"
#include "tools/editor_text_rules.h"
#include "ui/dialog_sizeable_form.h"

#include <QStringList>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSplitter;

namespace dumpvakt {

class OnScreenKeyboard;

// The rows of the menu panel that the editor's header menu shows: print, save, open, the
// on-screen keyboard and the mail settings (the close row comes with every panel).
inline const QString kEditorMenuSelection = QStringLiteral("P-116-134-135-E");

class TEditorForm : public TDialogSizeableForm {
    Q_OBJECT
public:
    explicit TEditorForm(QWidget* parent = nullptr);

    QSlider* TrackBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    OnScreenKeyboard* KeyBoard = nullptr;
    QLabel* CountLine = nullptr;
    QMenu* PopupMenu = nullptr;

    int LastFindIndex = 0;
    QString LastFindStr;
    // The encoding the next save uses: the one the current file was read in (UTF-8 without a
    // mark for a new file), or the one chosen in the save dialog.
    TextEncoding SaveEncoding = TextEncoding::Utf8WithoutMark;
    // Whether lines are saved with CR LF (else LF alone), as the current file had them.
    bool SaveCrLf = true;

    // The lines of Memo1.
    QStringList Lines() const;
    // Replaces the text of Memo1 as an edit would: the text counts as changed when it differs.
    void SetLines(const QStringList& lines);
    // True when the text was changed since it was loaded or saved.
    bool TextChanged() const;

    // The context menu's commands.
    void Search();
    void SearchOn();
    void BreakXmlLines();
    void SortAllLines();
    void RemoveSemicolon();
    void ApplyLineRepair(LineRepair repair);
    void ApplyLetterRepair(LetterRepair repair);
    void ToggleSecondPane();
    void ChooseFont();

    // A command of the header menu: 7 print, 116 save, 134 open, 135 keyboard, 9 close.
    void MenuCommand(int tag);
    // Saves Memo1 to `fileName` in SaveEncoding; the name becomes the current file name.
    void SaveToFile(const QString& fileName);
    // Loads `fileName` into Memo1 as the current file.
    void LoadFile(const QString& fileName);
    // Asks "Vil du lagre fila ...?" when the text was changed, and saves on Yes.
    void OfferToSave();

protected:
    void FormShow() override;
    void FormClose() override;
    void WhiteMenuImageClick() override;

private:
    void BuildPopupMenu();
    void MoveToLine(int index);
    void ShowFileName(const QString& suffix = QString());
    void ShowText(const std::optional<EditorFileText>& file);
};

// Makes `fileName` the current file and shows the editor (not modally), creating it if needed.
// An editor already on screen with another file offers to save that one and loads the new one.
void OpenInEditor(const QString& fileName);
// The kept editor window; null before the first OpenInEditor.
TEditorForm* EditorWindow();
// Makes the editor the program's own viewer of log files (environment/log_file_viewer.h), for
// when the system has no program for them.
void UseEditorAsTextFileViewer();

}  // namespace dumpvakt
