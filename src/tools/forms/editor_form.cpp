/*
 * Runs the program's single text editor window, which holds the current file's text in Memo1.
 * Every text command reads the lines out with Lines(), changes the list through the rule functions
 * and writes it back through SetLines, which marks the document modified only when the list really
 * differs. That modified flag is the state that decides whether OfferToSave asks anything:
 * ShowText clears it after a load and SaveToFile clears it after a successful write. The current
 * file name lives in the shared EditorCurrentFileName() reference and is set before each load or
 * save; FormShow falls back to the "EditorFileName" setting and FormClose writes it back.
 * SaveEncoding and SaveCrLf carry the loaded file's encoding and line ends into the next save.
 */
#include "tools/forms/editor_form.h"

#include "environment/log_file_viewer.h"

#include "environment/atomic_file.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "tools/editor_printout.h"
#include "tools/forms/mail_setup_form.h"
#include "tools/forms/on_screen_keyboard.h"
#include "tools/forms/print_form.h"
#include "tools/forms/print_setup_form.h"
#include "ui/image_button.h"
#include "ui/menu_panel.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <optional>

namespace dumpvakt {

namespace {

// The editor window is created once and kept here between openings. As a QPointer it reads as null
// again if the window is ever destroyed.
QPointer<TEditorForm>& KeptEditor() {
    static QPointer<TEditorForm> editor;
    return editor;
}

// Reads the modifier keys at the moment of the call, not from an event, so a menu command can see
// whether Ctrl is held while it runs.
bool ControlHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

// Settings shared by both panes. With no wrapping, each held line is one row on screen. The custom
// context menu policy lets the constructor show PopupMenu in place of Qt's standard menu.
QPlainTextEdit* TextPane(const char* name, QWidget* parent) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QLatin1String(name));
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    return pane;
}

// The file name and encoding picked in the save dialog.
struct SaveChoice {
    QString fileName;
    TextEncoding encoding;
};

// The save dialog with its list of encodings.
std::optional<SaveChoice> AskSaveFile(QWidget* parent, const QString& fileName, TextEncoding encoding) {
    QFileDialog dialog(parent, QStringLiteral("Lagre til disk"));
    // Makes the dialog Qt's own widget, so it has the grid layout that the encoding row is added
    // to below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Tekstfiler (*.txt *.log *.sql *.xml *.csv)"), QStringLiteral("Alle filer (*)")});
    const QFileInfo current(fileName);
    // The directory is preselected only when it exists; the file name part is preselected either
    // way.
    if (current.absoluteDir().exists()) dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.fileName());
    auto* encodings = new QComboBox(&dialog);
    encodings->setObjectName(QStringLiteral("Encodings"));
    encodings->addItems(TextEncodingNames());
    // The list starts at the encoding the text would be saved in now.
    encodings->setCurrentIndex(TextEncodingListIndex(encoding));
    // If the layout is not a grid, no row is added and the combo box keeps its starting index.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The new row goes after the dialog's last row, with the label in column 0 and the list in
        // column 1.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Koding:"), &dialog), row, 0);
        grid->addWidget(encodings, row, 1);
    }
    // Cancel, or a dialog with no selected file, gives no choice, and the caller leaves both name
    // and encoding as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return SaveChoice{dialog.selectedFiles().first(), TextEncodingFromList(encodings->currentIndex(), encoding)};
}

}  // namespace

TEditorForm::TEditorForm(QWidget* parent) : TDialogSizeableForm(QStringLiteral("EditorForm"), QSize(900, 700), parent) {
    InstallPrintWindow();
    SetPrintSetupOpener(&ShowPrintSetup);
    // Mail settings opened from this window hide the "Motta" and "Instillinger" tabs.
    SetMailSetupOpener([] { ShowMailSetup(false); });
    WhiteMenuImage->show();

    auto* columns = new QHBoxLayout(ClientPanel);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    TrackBar1 = new QSlider(Qt::Vertical, ClientPanel);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The slider value maps straight onto window opacity as value / 255.0. It starts at 255, which
    // is fully opaque; 128 gives about 0.5.
    TrackBar1->setRange(0, 255);
    TrackBar1->setPageStep(16);
    TrackBar1->setValue(255);
    columns->addWidget(TrackBar1);

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, ClientPanel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Memo1 = TextPane("Memo1", Splitter1);
    Memo2 = TextPane("Memo2", Splitter1);
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(Memo2);
    // Hidden until ToggleSecondPane shows it.
    Memo2->hide();
    right->addWidget(Splitter1, 1);
    KeyBoard = new OnScreenKeyboard(Memo1, ClientPanel);
    // Hidden until the header menu's keyboard command toggles it.
    KeyBoard->hide();
    right->addWidget(KeyBoard);
    columns->addLayout(right, 1);

    CountLine = new QLabel(Headerpanel);
    CountLine->setObjectName(QStringLiteral("CountLine"));
    CountLine->setStyleSheet(QStringLiteral("color: white;"));
    CountLine->hide();
    // The count label goes just before TopRightPanel in the header row, or at the end when that
    // panel is not in the layout (indexOf gives -1). Nothing is inserted if the header layout is
    // not a QHBoxLayout.
    if (auto* header = qobject_cast<QHBoxLayout*>(Headerpanel->layout())) {
        const int gear = header->indexOf(TopRightPanel);
        header->insertWidget(gear < 0 ? header->count() : gear, CountLine);
    }

    connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) { setWindowOpacity(value / 255.0); });
    BuildPopupMenu();
    // Both panes open the same menu at the click point, mapped from viewport coordinates to the
    // screen. Every command acts on Memo1, even when the menu is opened from Memo2.
    for (QPlainTextEdit* pane : {Memo1, Memo2}) {
        connect(pane, &QPlainTextEdit::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { PopupMenu->popup(pane->viewport()->mapToGlobal(at)); });
    }
}

void TEditorForm::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Adds one menu entry wired to `handler`. An entry with a shortcut is also added to the window
    // itself, so the key works without the menu ever being opened.
    const auto add = [this](const QString& caption, auto handler, const QKeySequence& shortcut = QKeySequence()) {
        QAction* action = PopupMenu->addAction(caption);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);  // the shortcut works wherever the focus is in the window
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(QStringLiteral("Søk"), [this] { Search(); }, QKeySequence(Qt::CTRL | Qt::Key_F));
    add(QStringLiteral("Finn neste"), [this] { SearchOn(); }, QKeySequence(Qt::Key_F3));
    PopupMenu->addSeparator();
    add(QStringLiteral("Bryt XML-linjer"), [this] { BreakXmlLines(); });
    add(QStringLiteral("Sorter linjer"), [this] { SortAllLines(); });
    PopupMenu->addSeparator();
    add(QStringLiteral("Fjern semikolon ..."), [this] { RemoveSemicolon(); });
    PopupMenu->addSeparator();
    // Each entry applies one LineRepair rule to every line of Memo1.
    const std::pair<const char*, LineRepair> lineRepairs[] = {
        {"Gjer alle teikn STORE", LineRepair::UpperCase},
        {"Gjer alle teink små", LineRepair::LowerCase},
        {"Gjer fyrste teikn Stor", LineRepair::Capitalise},
        {"Fjern blanke linjeendingar", LineRepair::RemoveTrailingBlanks},
        {"Fjern blanke i starten av linja", LineRepair::TrimBothEnds},
        {"Fjern dobbel blanke", LineRepair::CollapseBlanks},
        {"Fjern tabulatormerke #9", LineRepair::TabsToBlanks},
    };
    // The init-capture copies the value because a structured binding cannot be captured directly
    // before C++20.
    for (const auto& [caption, repair] : lineRepairs)
        add(QString::fromUtf8(caption), [this, repair = repair] { ApplyLineRepair(repair); });
    PopupMenu->addSeparator();
    const std::pair<const char*, LetterRepair> letterRepairs[] = {
        {"Fiks DOS/Windows ÆØÅ", LetterRepair::Dos},
        {"Fiks Apple ÆØÅ", LetterRepair::Apple},
        {"Fiks \"Quoted\" ÆØÅ", LetterRepair::Quoted},
    };
    for (const auto& [caption, repair] : letterRepairs)
        add(QString::fromUtf8(caption), [this, repair = repair] { ApplyLetterRepair(repair); });
    PopupMenu->addSeparator();
    add(QStringLiteral("Vis/skjul andre vindu"), [this] { ToggleSecondPane(); });
    add(QStringLiteral("Font"), [this] { ChooseFont(); });
}

// Returns an empty list for an empty document rather than one empty line. A text ending in a line
// feed, such as "a\n", gives ["a", ""].
QStringList TEditorForm::Lines() const {
    // The lines as they are held (toPlainText would turn no-break spaces into blanks).
    const QTextDocument* document = Memo1->document();
    if (document->isEmpty()) return QStringList();
    QStringList lines;
    lines.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) lines << block.text();
    return lines;
}

void TEditorForm::SetLines(const QStringList& lines) {
    // An unchanged list leaves the text and the modified flag alone. A command that changes
    // nothing therefore causes no save question on close.
    if (lines == Lines()) return;
    const QString text = lines.join(u'\n');
    Memo1->setPlainText(text);
    // Set by hand so that the replacement counts as an edit and OfferToSave asks about it.
    Memo1->document()->setModified(true);
}

bool TEditorForm::TextChanged() const { return Memo1->document()->isModified(); }

void TEditorForm::ShowText(const std::optional<EditorFileText>& file) {
    // A file that cannot be read shows empty and keeps the encoding of a new file.
    Memo1->setPlainText(file ? file->lines.join(u'\n') : QString());
    // A freshly shown text counts as unchanged.
    Memo1->document()->setModified(false);
    SaveEncoding = file ? file->encoding : TextEncoding::Utf8WithoutMark;
    // A new or unreadable file is saved with CR LF line ends.
    SaveCrLf = file ? file->crlf : true;
}

// The header shows the current file name followed by `suffix`, for example "(lagra)" after a save.
void TEditorForm::ShowFileName(const QString& suffix) { HeaderLabel->setText(EditorCurrentFileName() + suffix); }

void TEditorForm::FormShow() {
    TDialogSizeableForm::FormShow();
    // The search state is reset on each showing, so F3 does nothing until a new search finds
    // something.
    LastFindIndex = 0;
    LastFindStr.clear();
    const QString fontName = ReadSettingText(QStringLiteral("EditorFontName"));
    const int fontSize = ReadSettingInt(QStringLiteral("EditorFontSize"));
    // Each stored font value is applied only when it is set: an empty name or a size of 0 or less
    // keeps the pane's own. Only Memo1 gets the stored font here.
    if (!fontName.isEmpty() || fontSize > 0) {
        QFont font = Memo1->font();
        if (!fontName.isEmpty()) font.setFamily(fontName);
        if (fontSize > 0) font.setPointSize(fontSize);
        Memo1->setFont(font);
    }
    QString& fileName = EditorCurrentFileName();
    // Writing through the reference changes the shared current name, so the remembered file
    // becomes current when none was given.
    if (fileName.isEmpty()) fileName = ReadSettingText(QStringLiteral("EditorFileName"));
    // A path that does not exist or is not a plain file shows an empty text. The name is kept, so
    // a save creates that file.
    ShowText(QFileInfo(fileName).isFile() ? ReadEditorFile(fileName) : std::nullopt);
    ShowFileName();
}

void TEditorForm::FormClose() {
    TDialogSizeableForm::FormClose();
    OfferToSave();
    // The name is written even when nothing was saved, so the next showing opens the same file.
    WriteSettingText(QStringLiteral("EditorFileName"), EditorCurrentFileName());
}

void TEditorForm::OfferToSave() {
    // A file only looked at is never written: its bytes and its time stay as they were.
    if (!TextChanged()) return;
    const QString fileName = EditorCurrentFileName();
    if (CurrentReporter().AskYesNo(QStringLiteral("Vil du lagre fila ") + fileName + u'?', true)) SaveToFile(fileName);
}

void TEditorForm::WhiteMenuImageClick() {
    // Shows the menu panel with the editor's rows and runs whichever tag it returns.
    MenuCommand(ShowMenuPanel(this, QStringLiteral("Editor"), kEditorMenuSelection));
}

void TEditorForm::MenuCommand(int tag) {
    // Tags without a case are ignored.
    switch (tag) {
    case kMenuPanelPrintTag:
        // Prints under the current file name; whether Ctrl is held at this moment is passed along
        // as well.
        PrintEditorText(EditorCurrentFileName(), Memo1->toPlainText(), ControlHeld());
        break;
    case kMenuPanelSaveTag:
        // The chosen encoding replaces SaveEncoding before the write, so later saves keep it. The
        // line ends stay as SaveCrLf holds them.
        if (const std::optional<SaveChoice> choice = AskSaveFile(this, EditorCurrentFileName(), SaveEncoding)) {
            SaveEncoding = choice->encoding;
            SaveToFile(choice->fileName);
        }
        break;
    case kMenuPanelOpenTag: {
        const QString chosen =
            QFileDialog::getOpenFileName(this, QStringLiteral("Opne fil"), QFileInfo(EditorCurrentFileName()).absolutePath());
        // A cancelled open dialog returns an empty name, and nothing changes.
        if (chosen.isEmpty()) break;
        OfferToSave();  // the changes to the file shown are not lost without a word
        LoadFile(chosen);
        break;
    }
    case kMenuPanelKeyboardTag:
        KeyBoard->setVisible(!KeyBoard->isVisible());
        break;
    case kMenuPanelCloseTag:
        close();
        break;
    default:
        break;
    }
}

void TEditorForm::SaveToFile(const QString& fileName) {
    // The name becomes current before the write. Even after a failed write, the header and later
    // saves therefore use the new name.
    EditorCurrentFileName() = fileName;
    try {
        SaveEditorFile(fileName, Lines(), SaveEncoding, SaveCrLf);
    } catch (const FileError& error) {
        CurrentReporter().ReportError(QString::fromStdString(error.what()));
        ShowFileName();
        return;
    }
    Memo1->document()->setModified(false);
    ShowFileName(QStringLiteral("(lagra)"));
}

// No save question is asked here, so callers call OfferToSave first. An unreadable file shows as
// an empty text.
void TEditorForm::LoadFile(const QString& fileName) {
    EditorCurrentFileName() = fileName;
    ShowText(ReadEditorFile(fileName));
    ShowFileName();
}

void TEditorForm::MoveToLine(int index) {
    // Puts the cursor at the start of block `index` and scrolls it into view.
    QTextCursor cursor(Memo1->document()->findBlockByNumber(index));
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

void TEditorForm::Search() {
    LastFindIndex = 0;
    const QString answer = CurrentReporter().AskInput(QStringLiteral("Søk etter:"), QString(), false).value_or(QString());
    if (answer.isEmpty()) return;
    const int found = FindLine(Lines(), answer, 0);
    if (found < 0) return;
    MoveToLine(found);
    LastFindIndex = found;
    LastFindStr = answer;
}

void TEditorForm::SearchOn() {
    if (LastFindStr.isEmpty()) {
        LastFindIndex = 0;
        return;
    }
    const int found = FindLine(Lines(), LastFindStr, LastFindIndex + 1);
    if (found < 0) {
        LastFindIndex = 0;
        return;
    }
    MoveToLine(found);
    LastFindIndex = found;
}

void TEditorForm::BreakXmlLines() {
    // Memo1 is hidden while the work runs, and the count label shows progress instead.
    Memo1->hide();
    CountLine->show();
    QStringList lines = Lines();
    dumpvakt::BreakXmlLines(lines, [this](int inserted, int index) {
        // The callback gets the lines inserted so far and the line reached, giving for example "3
        // linjer sett inn på 10 linjer".
        CountLine->setText(QString::number(inserted) + QStringLiteral(" linjer sett inn på ") + QString::number(index) +
                           QStringLiteral(" linjer"));
        // Paints the label at once, because the event loop does not run until the breaking is
        // done.
        CountLine->repaint();
    });
    SetLines(lines);
    CountLine->hide();
    Memo1->show();
}

void TEditorForm::SortAllLines() {
    // Painting is held back while the whole text is replaced, then turned on again.
    Memo1->setUpdatesEnabled(false);
    QStringList lines = Lines();
    SortLines(lines);
    SetLines(lines);
    Memo1->setUpdatesEnabled(true);
}

void TEditorForm::RemoveSemicolon() {
    const QString answer =
        CurrentReporter().AskInput(QStringLiteral("Fjern semikolon nummer:"), QString(), false).value_or(QString());
    const SemicolonAnswer read = ReadSemicolonAnswer(answer);
    // A message from reading the answer is shown and the text is left alone. An answer with no
    // number, such as a cancel, returns silently.
    if (!read.message.isEmpty()) {
        CurrentReporter().ShowMessage(read.message);
        return;
    }
    if (!read.number) return;
    QStringList lines = Lines();
    // The same semicolon number is removed from every line.
    for (QString& line : lines) line = dumpvakt::RemoveSemicolon(line, *read.number);
    SetLines(lines);
}

void TEditorForm::ApplyLineRepair(LineRepair repair) {
    QStringList lines = Lines();
    // Each line goes through the same rule; SetLines ignores the result if nothing changed.
    for (QString& line : lines) line = RepairLine(repair, line);
    SetLines(lines);
}

void TEditorForm::ApplyLetterRepair(LetterRepair repair) {
    QStringList lines = Lines();
    for (QString& line : lines) line = RepairLetters(repair, line);
    SetLines(lines);
}

void TEditorForm::ToggleSecondPane() { Memo2->setVisible(!Memo2->isVisible()); }

void TEditorForm::ChooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, Memo1->font(), this);
    if (!ok) return;
    // Both panes get the chosen font, but FormShow later restores it to Memo1 only. A font sized
    // in pixels reports a point size of -1, which FormShow then skips.
    Memo1->setFont(chosen);
    Memo2->setFont(chosen);
    WriteSettingText(QStringLiteral("EditorFontName"), chosen.family());
    WriteSettingInt(QStringLiteral("EditorFontSize"), chosen.pointSize());
}

// Null before the first OpenInEditor, or after the window has been destroyed.
TEditorForm* EditorWindow() { return KeptEditor().data(); }

void OpenInEditor(const QString& fileName) {
    QPointer<TEditorForm>& editor = KeptEditor();
    // Created on first use and kept for the rest of the run.
    if (!editor) editor = new TEditorForm();
    // Only an editor already on screen loads the file here. A hidden one just gets the name set
    // below and loads it in FormShow when shown.
    if (editor->isVisible() && !fileName.isEmpty() && fileName != EditorCurrentFileName()) {
        // The text on screen belongs to the file shown: it is never saved under the new name.
        editor->OfferToSave();
        editor->LoadFile(fileName);
    }
    // Also set after LoadFile, where the name is already equal. An empty name clears it, so
    // FormShow falls back to the stored setting.
    EditorCurrentFileName() = fileName;
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void UseEditorAsTextFileViewer() {
    // The viewer reports success only when the editor ended up visible.
    SetTextFileViewer([](const QString& file) {
        OpenInEditor(file);
        return EditorWindow() && EditorWindow()->isVisible();
    });
}

}  // namespace dumpvakt
