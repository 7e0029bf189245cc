/*
 * Builds the setup window as a two-column grid of captioned edits and check boxes in rows 0–10.
 * When the window is shown it loads the six values from ReadWebReaderSetup. When it closes it
 * saves what the controls hold through WriteWebReaderSetup. Values gathers the controls into one
 * WebReaderSetupValues, so the close step writes all of them whether or not anything changed.
 */
#include "tools/forms/web_reader_setup_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace dumpvakt {

namespace {

// Takes two grid rows: the caption in `row` and the edit, spanning both columns, in `row + 1`.
// Callers therefore step their rows by two. The buddy lets the caption's mnemonic move focus to
// the edit.
QLineEdit* AddEdit(QWidget* parent, QGridLayout* grid, int row, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0, 1, 2);
    grid->addWidget(edit, row + 1, 0, 1, 2);
    return edit;
}

// One row, spanning both columns.
QCheckBox* AddCheckBox(QWidget* parent, QGridLayout* grid, int row, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    grid->addWidget(box, row, 0, 1, 2);
    return box;
}

}  // namespace

TWebReaderSetupForm::TWebReaderSetupForm(QWidget* parent)
    : TDialogForm(QStringLiteral("WebReaderSetupForm"), QSize(560, 440), parent) {
    HeaderLabel->setText(QStringLiteral("Oppsett av nettlesar"));
    auto* grid = new QGridLayout(ClientPanel);
    grid->setContentsMargins(20, 12, 20, 16);
    grid->setVerticalSpacing(4);
    homepage = AddEdit(ClientPanel, grid, 0, "homepage", QStringLiteral("Heimeside:"));
    fpweb = AddEdit(ClientPanel, grid, 2, "fpweb", QStringLiteral("Fjordkontor WEB:"));
    standard = AddCheckBox(ClientPanel, grid, 4, "standard", QStringLiteral("Bruk Fjordkontor som nettlesar"));
    // Row 5 holds an explanatory note under the check box, indented 24 pixels on the left with a
    // small gap below.
    auto* note = new QLabel(QStringLiteral("Bruk dette valet dersom du vil opne nettlenker i Fjordkontor, uten å "
                                           "starte din eigen nettlesar."),
                            ClientPanel);
    note->setObjectName(QStringLiteral("standardNote"));
    note->setWordWrap(true);
    note->setContentsMargins(24, 0, 0, 6);
    grid->addWidget(note, 5, 0, 1, 2);
    VideoLink = AddEdit(ClientPanel, grid, 6, "VideoLink", QStringLiteral("Videkomøtelenke:"));
    LinkText = AddEdit(ClientPanel, grid, 8, "LinkText", QStringLiteral("Tekst som skal kopierast til utklippstavla:"));
    Chrome = AddCheckBox(ClientPanel, grid, 10, "Chrome", QStringLiteral("Bruk Google Chrome som klient for videomøte"));
    // Row 11 takes all the extra height, so the controls stay packed at the top.
    grid->setRowStretch(11, 1);
}

WebReaderSetupValues TWebReaderSetupForm::Values() const {
    WebReaderSetupValues v;
    v.homepage = homepage->text();
    v.fpweb = fpweb->text();
    v.standard = standard->isChecked();
    v.VideoLink = VideoLink->text();
    v.LinkText = LinkText->text();
    v.Chrome = Chrome->isChecked();
    return v;
}

void TWebReaderSetupForm::FormShow() {
    TDialogForm::FormShow();
    const WebReaderSetupValues v = ReadWebReaderSetup();
    homepage->setText(v.homepage);
    fpweb->setText(v.fpweb);
    standard->setChecked(v.standard);
    VideoLink->setText(v.VideoLink);
    LinkText->setText(v.LinkText);
    Chrome->setChecked(v.Chrome);
}

void TWebReaderSetupForm::FormClose() {
    TDialogForm::FormClose();
    // The base close step runs first; then the current contents of the controls are written out.
    WriteWebReaderSetup(Values());
}

void ShowWebReaderSetup(QWidget* owner) {
    // The form lives on the stack: exec blocks until the window closes, and the form is destroyed
    // when this function returns.
    TWebReaderSetupForm form(owner);
    form.exec();
}

}  // namespace dumpvakt
