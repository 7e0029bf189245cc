/*
 * Builds the logon dialog and moves its values between the controls and the saved logon data. The
 * constructor lays out six fixed-height panels: the user, server and ID-card method panels, then
 * the buttons, the options and the version line. SetFormHeight shows exactly one method panel and
 * sizes the window to the panels that are visible. ShowLogon sizes the form for a method and runs
 * it modally. FormShow loads the saved logon, and FormClose passes Fields() to AcceptLogon unless
 * LogonMethod is 0 or below. LogonMethod is the state shared by all of these: the panel links
 * change it, cancelling sets it to 0, and ShowLogon returns it.
 */
#include "database/forms/logon_form.h"

#include "database/logon_settings.h"
#include "database/program_exit.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "server/old_program_files.h"
#include "ui/display_mode.h"
#include "ui/frame_images.h"
#include "ui/image_button.h"
#include "ui/text_list_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

// One fixed width for the constructor and SetFormHeight, so the window only ever changes height.
constexpr int kWidth = 560;
// The designed heights: the three method panels, and the panels that are always shown
// (header 55, Panel2, Panel1, BottomPanel and the frame's border add up to 326).
constexpr int kServerPanelHeight = 294;
constexpr int kUserPanelHeight = 223;
constexpr int kRFIDPanelHeight = 139;
// The constructor opens the window at the user panel's size, 223 + 326 = 549 pixels high;
// SetFormHeight later recomputes the height from the panels' real heights.
constexpr int kPanel2Height = 86;
constexpr int kPanel1Height = 124;
constexpr int kBottomPanelHeight = 57;

// Must be the same list name that logon_settings.cpp loads, so the list edited here is the one the
// combo box is filled from.
const QString kEmailList = QStringLiteral("PersonalEmailList");
// The maker's web page when the settings name none.
const QString kDefaultMakerPage = QStringLiteral("https://www.fjordkontor.no/");

// The fixed height keeps the vertical client layout from stretching the panel, so the visible
// panels' heights add up to the window height.
QWidget* NewPanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFixedHeight(height);
    return panel;
}

// A method panel's column: its fields centred between two stretches (the caller closes it with
// the second), indented like the rest of the window.
QVBoxLayout* NewFieldColumn(QWidget* panel) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 8, 40, 8);
    column->setSpacing(4);
    column->addStretch(1);
    return column;
}

// A caption above its edit, as a labelled edit shows it.
QLineEdit* NewLabelledEdit(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& caption,
                           bool masked) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    // The column's leading stretch is already one item, so only the second and later captions get
    // the 8-pixel gap. In the server panel, "Server:" sits straight under the stretch and
    // "Database:" gets the gap.
    if (layout->count() > 1) layout->addSpacing(8);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumHeight(30);
    // The buddy lets the caption's mnemonic move focus to the edit.
    label->setBuddy(edit);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        // The style sheet picks the mask character by its code point, so every masked field looks
        // the same whatever the style's default is.
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

// An ImageButton styled as underlined navy text, used as a clickable link; its text is set later
// by SetCaptions or SetFormHeight.
ImageButton* NewLink(QWidget* parent, const char* name) {
    auto* link = new ImageButton(parent);
    link->setObjectName(QLatin1String(name));
    link->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
    return link;
}

// The 26x26 image inside a 32x32 button leaves a 3-pixel margin on each side.
ImageButton* NewPicture(QWidget* parent, const char* name, FrameImage image, const QColor& colour,
                        const QString& hint) {
    auto* picture = new ImageButton(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setFixedSize(32, 32);
    picture->setPixmap(DrawFrameImage(image, QSize(26, 26), colour));
    picture->setToolTip(hint);
    return picture;
}

// The maker's mark in the header: a rounded square with an "F".
QPixmap MakerMark(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 110, 120));
    // The 2-pixel inset keeps the antialiased edge inside the pixmap.
    painter.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 8, 8);
    QFont font(QStringLiteral("Segoe UI"));
    // Integer arithmetic: for size 44 the letter is 44 * 6 / 10 = 26 pixels high.
    font.setPixelSize(size * 6 / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("F"));
    return pixmap;
}

}  // namespace

TLogonForm::TLogonForm(QWidget* parent)
    : TDialogForm(QStringLiteral("LogonForm"),
                  QSize(kWidth, kUserPanelHeight + kPanel2Height + kPanel1Height + kBottomPanelHeight + 55 + 4), parent) {
    auto* image = new ImageButton(Headerpanel);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedSize(55, 55);
    image->setPixmap(MakerMark(44));
    // The mark joins the header only when the header's layout is a QHBoxLayout; otherwise it stays
    // an unplaced child of Headerpanel.
    if (auto* header = qobject_cast<QHBoxLayout*>(Headerpanel->layout())) header->addWidget(image);
    connect(image, &ImageButton::clicked, this, [this] { Image1Click(); });
    // Image1 is declared as QLabel*, so the click is connected through the local ImageButton
    // pointer before it is stored.
    Image1 = image;

    auto* client = new QVBoxLayout(ClientPanel);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    // User logon.
    UserPanel = NewPanel(ClientPanel, "UserPanel", kUserPanelHeight);
    auto* user = NewFieldColumn(UserPanel);
    Label1 = new QLabel(UserPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    user->addWidget(Label1);
    auto* emailRow = new QHBoxLayout();
    email = new QComboBox(UserPanel);
    email->setObjectName(QStringLiteral("email"));
    email->setEditable(true);
    // NoInsert stops a typed address from being added to the list; the list only changes through
    // the saved recent list or EditButtonClick.
    email->setInsertPolicy(QComboBox::NoInsert);
    email->setMinimumHeight(30);
    Label1->setBuddy(email);
    auto* editButton = NewPicture(UserPanel, "EditButton", FrameImage::Setup, QColor(70, 70, 70),
                                  QStringLiteral("Rediger lagra påloggingar"));
    auto* cleanImage = NewPicture(UserPanel, "CleanImage", FrameImage::Cancel, QColor(150, 30, 30),
                                  QStringLiteral("Fjern pålogging"));
    // Stretch factor 1 gives the combo box all the row width the two pictures leave.
    emailRow->addWidget(email, 1);
    emailRow->addWidget(editButton);
    emailRow->addWidget(cleanImage);
    user->addLayout(emailRow);
    userpassword = NewLabelledEdit(UserPanel, user, "userpassword", QStringLiteral("Passord:"), true);
    user->addStretch(1);
    EditButton = editButton;
    CleanImage = cleanImage;
    connect(editButton, &ImageButton::clicked, this, [this] { EditButtonClick(); });
    connect(cleanImage, &ImageButton::clicked, this, [this] { CleanImageClick(); });

    // Server logon.
    ServerPanel = NewPanel(ClientPanel, "ServerPanel", kServerPanelHeight);
    auto* server = NewFieldColumn(ServerPanel);
    Server = NewLabelledEdit(ServerPanel, server, "Server", QStringLiteral("Server:"), false);
    Database = NewLabelledEdit(ServerPanel, server, "Database", QStringLiteral("Database:"), false);
    ServerUser = NewLabelledEdit(ServerPanel, server, "ServerUser", QStringLiteral("Brukernavn:"), false);
    ServerPassword = NewLabelledEdit(ServerPanel, server, "ServerPassword", QStringLiteral("Passord:"), true);
    server->addStretch(1);

    // ID-card logon.
    RFIDPanel = NewPanel(ClientPanel, "RFIDPanel", kRFIDPanelHeight);
    auto* card = NewFieldColumn(RFIDPanel);
    RFIDkode = NewLabelledEdit(RFIDPanel, card, "RFIDkode", QStringLiteral("Kortkode:"), true);
    card->addStretch(1);

    // Save choice and buttons.
    Panel2 = NewPanel(ClientPanel, "Panel2", kPanel2Height);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(40, 8, 40, 8);
    SaveLogon = new QCheckBox(Panel2);
    SaveLogon->setObjectName(QStringLiteral("SaveLogon"));
    ConnectButton = new QPushButton(Panel2);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    // As the default button, ConnectButton takes Enter from any field. BitBtn1 is not
    // auto-default, so focusing it does not steal Enter.
    ConnectButton->setDefault(true);
    ConnectButton->setAutoDefault(true);
    ConnectButton->setMinimumSize(100, 36);
    BitBtn1 = new QPushButton(Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setMinimumSize(100, 36);
    buttons->addWidget(SaveLogon);
    buttons->addStretch(1);
    buttons->addWidget(ConnectButton);
    buttons->addWidget(BitBtn1);
    // Accepting leaves LogonMethod as SetFormHeight or a link set it, so the dialog's result is
    // the method whose panel is showing.
    connect(ConnectButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Location, method links and connection choices.
    Panel1 = NewPanel(ClientPanel, "Panel1", kPanel1Height);
    auto* options = new QVBoxLayout(Panel1);
    options->setContentsMargins(40, 6, 40, 6);
    auto* locationRow = new QHBoxLayout();
    LocationLabel = new QLabel(Panel1);
    LocationLabel->setObjectName(QStringLiteral("LocationLabel"));
    LocationCombo = new QComboBox(Panel1);
    LocationCombo->setObjectName(QStringLiteral("LocationCombo"));
    // LoadIniFileData selects an entry by its exact text, so a saved location that is not one of
    // these strings leaves the current index unchanged.
    LocationCombo->addItems({QStringLiteral("Ukjent plassering"), QStringLiteral("På jobb"),
                             QStringLiteral("Ute på reise"), QStringLiteral("Heimekontor"),
                             QStringLiteral("På byggeplassen")});
    LocationCombo->setCurrentIndex(0);
    locationRow->addWidget(LocationLabel);
    locationRow->addWidget(LocationCombo, 1);
    options->addLayout(locationRow);
    auto* linkRow = new QHBoxLayout();
    auto* logonLabel = NewLink(Panel1, "LogonLabel");
    auto* rfid = NewLink(Panel1, "RFID");
    linkRow->addWidget(logonLabel);
    linkRow->addSpacing(24);
    linkRow->addWidget(rfid);
    linkRow->addStretch(1);
    options->addLayout(linkRow);
    LogonLabel = logonLabel;
    RFID = rfid;
    connect(logonLabel, &ImageButton::clicked, this, [this] { LogonLabelClick(); });
    connect(rfid, &ImageButton::clicked, this, [this] { RFIDClick(); });
    auto* choiceRow = new QHBoxLayout();
    UseLocalIP = new QCheckBox(Panel1);
    UseLocalIP->setObjectName(QStringLiteral("UseLocalIP"));
    cUseSSH = new QCheckBox(Panel1);
    cUseSSH->setObjectName(QStringLiteral("cUseSSH"));
    // The SSH box stays hidden, but Fields() still reads it; FormShow unchecks it, so UseSSH comes
    // out false.
    cUseSSH->hide();
    choiceRow->addWidget(UseLocalIP);
    choiceRow->addWidget(cUseSSH);
    choiceRow->addStretch(1);
    options->addLayout(choiceRow);

    // Version.
    BottomPanel = NewPanel(ClientPanel, "BottomPanel", kBottomPanelHeight);
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(40, 4, 40, 4);
    VersjonLabel = new QLabel(BottomPanel);
    VersjonLabel->setObjectName(QStringLiteral("VersjonLabel"));
    pLabel = new QLabel(BottomPanel);
    pLabel->setObjectName(QStringLiteral("pLabel"));
    // A copy of the form's font at 12 pixels for the version line.
    QFont small = font();
    small.setPixelSize(12);
    VersjonLabel->setFont(small);
    pLabel->setFont(small);
    bottom->addWidget(VersjonLabel);
    bottom->addStretch(1);
    bottom->addWidget(pLabel);

    // The panels go in a fixed top-to-bottom order. Hidden panels take no space, and the trailing
    // stretch absorbs any height left over.
    for (QWidget* panel : {UserPanel, ServerPanel, RFIDPanel, Panel2, Panel1, BottomPanel}) client->addWidget(panel);
    client->addStretch(1);

    // Every field that is typed in, or the location picked, offers to save the logon.
    for (QLineEdit* edit : {Server, Database, ServerUser, ServerPassword, userpassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { userpasswordChange(); });
    connect(email, &QComboBox::editTextChanged, this, [this] { userpasswordChange(); });
    connect(LocationCombo, &QComboBox::currentIndexChanged, this, [this] { userpasswordChange(); });
    // activated fires only when the person picks an entry, not on programmatic changes, and sends
    // focus on to the password.
    connect(email, &QComboBox::activated, this, [this] { emailCloseUp(); });
    connect(LocationCombo, &QComboBox::activated, this, [this] { emailCloseUp(); });

    SetCaptions();
    // The save choice stays hidden until a field changes.
    SaveLogon->hide();
}

// LogonLabel is left out here because its text depends on the method, and SetFormHeight sets it.
void TLogonForm::SetCaptions() {
    Label1->setText(QStringLiteral("E-postadresse:"));
    SaveLogon->setText(QStringLiteral("Lagre passordet"));
    ConnectButton->setText(QStringLiteral("Logg på"));
    BitBtn1->setText(QStringLiteral("Avbryt"));
    LocationLabel->setText(QStringLiteral("Plassering:"));
    RFID->setText(QStringLiteral("ID"));
    UseLocalIP->setText(QStringLiteral("Bruk lokal IP"));
    UseLocalIP->setToolTip(QStringLiteral("Hald nede Ctrl-tasten for tilkopling utan internett"));
    cUseSSH->setText(QStringLiteral("SSH"));
    VersjonLabel->setText(QStringLiteral("Versjon 11.46-3069  15.04.2024"));
    pLabel->setText(QStringLiteral("64 bits"));
}

void TLogonForm::SetFormHeight(int IT) {
    // A method of 0 or below becomes the saved method; anything other than server or card logon
    // becomes user logon.
    IT = ResolveLogonMethod(IT);
    ServerPanel->setVisible(IT == kServerLogon);
    UserPanel->setVisible(IT == kUserLogon);
    RFIDPanel->setVisible(IT == kCardLogon);
    // The frame's border counts in: the designed window height includes it.
    const int always = Panel1->height() + Panel2->height() + BottomPanel->height() + Headerpanel->height() + 2 * Border();
    // The user panel's height is the default and is kept for the user method.
    int panel = UserPanel->height();
    // LogonLabel names the method the link switches to: server shows the user text, user shows the
    // server text, and card shows the user text with the ID link hidden.
    if (IT == kServerLogon) {
        LogonLabel->setText(QStringLiteral("Brukerpålogging"));
        panel = ServerPanel->height();
        RFID->show();
    } else if (IT == kUserLogon) {
        LogonLabel->setText(QStringLiteral("Serverpålogging"));
        RFID->show();
    } else {
        LogonLabel->setText(QStringLiteral("Brukerpålogging"));
        RFID->hide();
        panel = RFIDPanel->height();
    }
    // Worked example: if Border() is 2, always = 124 + 86 + 57 + 55 + 4 = 326, so the server
    // method gives 326 + 294 = 620 and the card method gives 465.
    setFixedSize(kWidth, always + panel);
    // A window that has not been placed by the user opens centred at its final height.
    if (!isVisible() && IsSized == 0 && !CreatedWithCtrlShift()) CenterWindow();
    // Stores the resolved method rather than IT, so a request for 0 leaves the saved method as the
    // dialog's result.
    LogonMethod = IT;
}

// currentText() is the combo box's edit text, so an address typed but not in the list is still
// returned.
LogonFields TLogonForm::Fields() const {
    LogonFields fields;
    fields.Server = Server->text();
    fields.Database = Database->text();
    fields.ServerUser = ServerUser->text();
    fields.ServerPassword = ServerPassword->text();
    fields.Email = email->currentText();
    fields.UserPassword = userpassword->text();
    fields.CardCode = RFIDkode->text();
    fields.Location = LocationCombo->currentText();
    fields.UseLocalIP = UseLocalIP->isChecked();
    fields.UseSSH = cUseSSH->isChecked();
    return fields;
}

// The combo box is cleared before filling so repeated loads do not duplicate entries. The card
// code is not loaded and keeps what was typed. Each setText emits textChanged, which shows
// SaveLogon; FormShow hides it again afterwards.
void TLogonForm::LoadIniFileData(const QString& FileName) {
    const SavedLogon saved = LoadLogonIniData(FileName);
    email->clear();
    email->addItems(saved.emails);
    const int location = LocationCombo->findText(saved.fields.Location);
    if (location >= 0) LocationCombo->setCurrentIndex(location);
    Server->setText(saved.fields.Server);
    Database->setText(saved.fields.Database);
    ServerUser->setText(saved.fields.ServerUser);
    ServerPassword->setText(saved.fields.ServerPassword);
    email->setEditText(saved.fields.Email);
    userpassword->setText(saved.fields.UserPassword);
}

// Records the current method and the controls' values, then leaves FileName as the current
// settings file.
void TLogonForm::SaveIniFIleData(const QString& FileName, bool SaveToDisk) {
    SaveLogonIniData(FileName, SaveToDisk, LogonMethod, Fields());
}

// LogonToLocalIP is read from whatever settings file is current before LoadIniFileData switches
// files. SaveLogon is hidden only after loading, because filling the fields has already shown it.
void TLogonForm::FormShow() {
    // Nobody to wait for: the window closes with what it could load, even when loading fails.
    if (PromptsUnattended()) QTimer::singleShot(0, this, [this] { close(); });
    SetCaptions();
    UseStandardSection();
    UseLocalIP->setChecked(ReadSettingBool(QStringLiteral("LogonToLocalIP")));
    cUseSSH->setChecked(false);
    LoadIniFileData(QString());
    if (LogonMethod == kCardLogon) RFIDkode->setFocus(Qt::OtherFocusReason);
    SaveLogon->hide();
    // The location picker is shown only when the program path contains this text. Elsewhere
    // Fields() still reports the picker's text: the loaded location, or entry 0.
    const bool suiteInstall = ProgramFilePath().contains(QStringLiteral("Fjord11"));
    LocationCombo->setVisible(suiteInstall);
    LocationLabel->setVisible(suiteInstall);
    RemoveOldProgramFiles();
    // The saved logon is used as it is.
    if (AutoLogonRequested() && !PromptsUnattended()) QTimer::singleShot(0, this, [this] { close(); });
}

// A cancelled form (0) applies nothing. Otherwise the save choice counts even while its box is
// hidden.
void TLogonForm::FormClose() {
    TDialogForm::FormClose();
    if (LogonMethod <= 0) return;
    AcceptLogon(LogonMethod, Fields(), SaveLogon->isChecked());
}

// LogonMethod is set to 0 before close, so FormClose returns early and ShowLogon returns 0.
void TLogonForm::BitBtn1Click() {
    LogonMethod = kLogonCancelled;
    SetProgramClosing();
    close();
    RequestProgramExit(0);
}

// The default answer is no. ClearSavedLogon leaves the shared logon file current, so ClearTextList
// empties the list in that file. The form then closes as a cancel and asks the program to exit.
void TLogonForm::CleanImageClick() {
    if (!CurrentReporter().AskYesNo(QStringLiteral("Vil du slette all påloggingsinformasjon?"), false)) return;
    ClearSavedLogon();
    ClearTextList(kEmailList);
    BitBtn1Click();
}

// The shared logon file is made current so the list edited is the shared one. The typed text is
// kept because clear() also empties the edit text. The shared file stays current afterwards.
void TLogonForm::EditButtonClick() {
    SwitchSettingsFile(kLogonSettingsFileName);
    UseStandardSection();
    EditTextList(kEmailList);
    const QString typed = email->currentText();
    email->clear();
    email->addItems(SavedEmailList());
    email->setEditText(typed);
}

void TLogonForm::emailCloseUp() {
    userpassword->setFocus(Qt::OtherFocusReason);
    userpassword->selectAll();
}

// An empty setting falls back to the built-in page.
void TLogonForm::Image1Click() {
    UseStandardSection();
    const QString page = ReadSettingText(QStringLiteral("FjordkontorWEB"));
    ShellOpen(page.isEmpty() ? kDefaultMakerPage : page);
}

void TLogonForm::LogonLabelClick() {
    // Server or card logon switches to user logon, and user logon switches to server logon.
    LogonMethod = (LogonMethod == kServerLogon || LogonMethod == kCardLogon) ? kUserLogon : kServerLogon;
    SetFormHeight(LogonMethod);
}

// The panels are set directly, SetFormHeight repeats the same visibility and resizes, and the link
// is shown again with its text.
void TLogonForm::RFIDClick() {
    LogonMethod = kCardLogon;
    ServerPanel->hide();
    RFID->hide();
    UserPanel->hide();
    RFIDPanel->show();
    SetFormHeight(kCardLogon);
    LogonLabel->show();
    LogonLabel->setText(QStringLiteral("Brukerpålogging"));
    RFIDkode->setFocus(Qt::OtherFocusReason);
}

// Any edit, or a location change, offers to save the logon.
void TLogonForm::userpasswordChange() { SaveLogon->show(); }

// The form lives on the stack. It is sized and centred before exec, so it opens at its final
// height, and its LogonMethod is read after exec returns.
int ShowLogon(const QString& title, int method) {
    TLogonForm form;
    form.SetFormHeight(method);
    form.HeaderLabel->setText(title);
    form.exec();
    return form.LogonMethod;
}

}  // namespace dumpvakt
