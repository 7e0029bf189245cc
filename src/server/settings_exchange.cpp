/*
 * Moves settings between the local settings file and the validation server through the server
 * window's ParameterTable, iQuery and MyCommand1. FetchUserParameters and DownloadUserParameters
 * open a filtered selection of userparameters and hand it to WriteParameterRows, and
 * DownloadSettings writes the company row's inifile over the settings file before calling
 * DownloadUserParameters. UploadSettings first runs UploadUserParameters, which feeds the saved
 * file line by line into a ParameterUploadPass, and then stores the whole protected text in the
 * company row. NormalPointerOnError guards the paths that can throw.
 */
#include "server/settings_exchange.h"

#include <QDate>
#include <QSet>

#include "environment/atomic_file.h"
#include "environment/program_log.h"
#include "environment/regional_format.h"
#include "environment/reporter.h"
#include "environment/scramble.h"
#include "environment/settings.h"
#include "environment/system_identity.h"
#include "environment/text_codec.h"
#include "environment/text_file.h"
#include "server/server_window.h"
#include "server/settings_upload_text.h"

namespace dumpvakt {

namespace {

// No escaping happens here; it is used only to build the condition text written to the log at the
// start of the fetch.
QString LogQuote(const QString& value) { return u'\'' + value + u'\''; }

// A parameter's value as the program log shows it: a password never appears there, whatever form
// it was stored in.
QString LoggedValue(const QString& name, const QString& value) {
    return IsPasswordKey(name) ? QStringLiteral("********") : value;
}

// Writes every row of the open parameter selection into the settings (section = category,
// key = parameter name), returning to the standard section.
void WriteParameterRows(TableQuery& rows, bool logEach) {
    // Each row overwrites the setting with the same section and key, so the last row read for a
    // key wins; with FetchUserParameters' ascending usertag order, a key stored under usertag 1
    // and 7 ends with the 7 value.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString category = rows.FieldByName(QStringLiteral("category")).AsText();
        const QString name = rows.FieldByName(QStringLiteral("parametername")).AsText();
        const QString value = rows.FieldByName(QStringLiteral("parametervalue")).AsText();
        if (logEach)
            WriteLog(QStringLiteral("PARAMETERSQL: [") + category + QStringLiteral("] ") + name + u'=' +
                     LoggedValue(name, value));
        UseSection(category);
        WriteSettingText(name, value);
    }
    // Without this, later setting writes elsewhere would land in whatever category the last row
    // selected.
    UseStandardSection();
}

// The normal pointer when an operation ends by an error.
class NormalPointerOnError {
public:
    explicit NormalPointerOnError(ValidationServerWindow& window) : window_(window) {}
    ~NormalPointerOnError() {
        // The count taken at construction is compared, so only an exception thrown during the
        // guarded operation resets the pointer; an exception already in flight when the guard was
        // made does not.
        if (std::uncaught_exceptions() > count_) window_.SetNormalPointer();
    }

private:
    ValidationServerWindow& window_;
    int count_ = std::uncaught_exceptions();
};

// The parameter pass of the upload: the rows of one category at a time, each key updated when
// its value changed, inserted when new.
class ParameterUploadPass {
public:
    ParameterUploadPass(ValidationServerWindow& window, ParameterOwner owner)
        : window_(window), owner_(std::move(owner)) {}

    // Inserted names are tracked per category, because the same key in another category is a
    // different row.
    void SelectCategory(const QString& category) {
        category_ = category;
        inserted_.clear();
        Select();
    }

    void Apply(const QString& name, const QString& value) {
        bool found = Locate(name);
        // Rows inserted through the command are not in the open selection, so a key inserted
        // earlier in this category can only be found after the selection is reopened.
        if (!found && inserted_.contains(name)) {
            // A key met twice in one category: the row inserted the first time is updated.
            Select();
            found = Locate(name);
        }
        TableQuery& rows = window_.ParameterTable;
        if (found) {
            // An unchanged value writes nothing, so uploading the same file twice leaves the rows
            // untouched.
            if (rows.FieldByName(QStringLiteral("parametervalue")).AsText() == value) return;
            if (VerboseLogging())
                WriteLog(QStringLiteral("PARAMETER: set verdien ") + name + u'=' + LoggedValue(name, value));
            // Locate left the cursor on the matching row, so the edit applies to that row.
            rows.Edit();
            rows.SetFieldValue(QStringLiteral("parametervalue"), value);
            rows.Post();
            return;
        }
        if (VerboseLogging())
            WriteLog(QStringLiteral("PARAMETER: ny verdi ") + name + u'=' + LoggedValue(name, value));
        SqlCommand& command = Command();
        command.SetSQL(QStringLiteral("INSERT INTO userparameters (company, machine, `user`, category, parametername, "
                                      "parametervalue) VALUES (") +
                       Quote(owner_.Company) + u',' + Quote(owner_.Machine) + u',' + Quote(owner_.User) + u',' +
                       Quote(category_) + u',' + Quote(name) + u',' + Quote(value) + u')');
        command.Execute();
        // Remembered so that a second line with this name in the same category updates the new row
        // instead of inserting another.
        inserted_.insert(name);
    }

private:
    QString Quote(const QString& value) { return window_.Quoted(value); }

    SqlCommand& Command() {
        // A DatabaseError here ends the whole upload through the caller.
        if (!window_.MyCommand1) throw DatabaseError("the validation server is not connected");
        return *window_.MyCommand1;
    }

    void Select() {
        TableQuery& rows = window_.ParameterTable;
        rows.SetConnection(&window_.VindhaugConnection);
        rows.SetSQL(QStringLiteral("SELECT * FROM userparameters WHERE ") +
                    OwnParametersCondition(owner_, [this](const QString& v) { return Quote(v); }) +
                    QStringLiteral(" AND category=") + Quote(category_));
        rows.Open();
    }

    bool Locate(const QString& name) {
        TableQuery& rows = window_.ParameterTable;
        // Scans the whole selection from the first row for each key; the cursor stays on the
        // match.
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(QStringLiteral("parametername")).AsText() == name) return true;
        return false;
    }

    ValidationServerWindow& window_;
    ParameterOwner owner_;
    QString category_;
    QSet<QString> inserted_;
};

}  // namespace

ParameterOwner CurrentParameterOwner() {
    // Reads Firma_Navn from the standard section whatever section is current.
    SectionScope standard(CurrentSettings(), kStandardSection);
    return ParameterOwner{CurrentSettings().ReadSettingText(QStringLiteral("Firma_Navn")), ComputerName(),
                          CurrentUserName()};
}

void FetchUserParameters() {
    ValidationServerWindow& window = ShowServerWindow();
    WriteLog(QStringLiteral("PARAMETERSQL: Klargjør for henting av innstillinger"));
    const ParameterOwner owner = CurrentParameterOwner();
    TableQuery& rows = window.ParameterTable;
    // Set only after Open returns, so a throw from SetConnection, SetSQL or Open just logs;
    // exceptions while writing the rows are not caught here.
    bool open = false;
    try {
        rows.SetConnection(&window.VindhaugConnection);
        rows.SetSQL(QStringLiteral("SELECT * FROM userparameters WHERE ") +
                    ApplicableParametersCondition(owner, [&window](const QString& v) { return window.Quoted(v); }) +
                    QStringLiteral(" ORDER BY usertag,user,category,parametername"));
        rows.Open();
        open = true;
    } catch (const std::exception&) {
        WriteLog(QStringLiteral("PARAMETERSQL: Feil under åpning av parametertabellen"));
    }
    if (open) {
        WriteLog(QStringLiteral("PARAMETERSQL: ") + ApplicableParametersCondition(owner, LogQuote));
        WriteLog(QStringLiteral("PARAMETERSQL: Henter innstillinger"));
        window.SetServerMessage(QStringLiteral("Henter innstillingane dine ...."), true);
        WriteParameterRows(rows, true);
        window.SetServerMessage(QStringLiteral("Innstillingane dine er henta."), false);
    } else {
        WriteLog(QStringLiteral("PARAMETERSQL: tabellen er ikkje open, ingen innstillingar blei henta"));
    }
    // Both paths reach these lines, so the pointer is reset and the window closed whether or not
    // the selection opened.
    window.SetNormalPointer();
    window.CloseServerWindow();
}

bool DownloadSettings() {
    ValidationServerWindow& window = ShowServerWindow();
    // Returns false without touching the settings when the show step found no company row.
    if (!window.ServerReady) return false;
    NormalPointerOnError pointer(window);

    const QString text = window.iQuery.FieldByName(QStringLiteral("inifile")).AsText();
    bool result = false;
    // With no stored file only the message is shown, and the user's parameters are still applied
    // below.
    if (!text.isEmpty()) {
        const QString path = SettingsPath();
        // Pending settings in memory reach the disk before the file is replaced.
        SaveSettings();
        try {
            WriteFileAtomically(path, text.toUtf8());
        } catch (...) {
            // Reopening before the rethrow keeps the settings in memory matching the old file
            // still on disk.
            OpenSettingsFile(path);
            throw;
        }
        // Loads the downloaded text into memory, so the writes below land in the new settings.
        OpenSettingsFile(path);
        window.SetServerMessage(QStringLiteral("Innstillingane er lasta ned."), true);
        result = true;
        WriteSettingText(QStringLiteral("DownLoadDate"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        WriteSettingInt(QStringLiteral("DownLoadCount"), ReadSettingInt(QStringLiteral("DownloadCount")) + 1);
        UseSection(QStringLiteral("FIRMA_SQL"));
        // The FIRMA_SQL password is replaced by the scrambled form of an empty text.
        WriteSettingText(QStringLiteral("Password"), ScrambleText(QString()));
        UseStandardSection();
    } else {
        window.SetServerMessage(QStringLiteral("Det er ingen innstilligar lagra på tenaren."), false);
    }
    // Runs whether or not a file was stored; its exceptions pass to the caller, and the guard
    // resets the pointer.
    DownloadUserParameters();
    return result;
}

void DownloadUserParameters() {
    // Only created, not shown: the window is used as it already is.
    ValidationServerWindow& window = CreateServerWindow();
    NormalPointerOnError pointer(window);
    WriteLog(QStringLiteral("Lastar ned alle innstillingane dine ..."));
    window.SetServerMessage(QStringLiteral("Lastar ned innstillingane dine ...."), true);

    const ParameterOwner owner = CurrentParameterOwner();
    TableQuery& rows = window.ParameterTable;
    rows.SetConnection(&window.VindhaugConnection);
    rows.SetSQL(QStringLiteral("SELECT * FROM userparameters WHERE ") +
                OwnParametersCondition(owner, [&window](const QString& v) { return window.Quoted(v); }) +
                QStringLiteral(" ORDER BY user,category,parametername"));
    rows.Open();
    // Rows are not logged one by one here, unlike the fetch.
    WriteParameterRows(rows, false);

    // Reset explicitly because the guard only acts when an exception escapes.
    window.SetNormalPointer();
    window.SetServerMessage(QStringLiteral("Innstillingane er lasta ned."), false);
    WriteLog(QStringLiteral("Alle instillingane dine er lasta ned"));
}

bool UploadSettings() {
    ValidationServerWindow& window = ShowServerWindow();
    if (!window.ServerReady) return false;
    const QString path = SettingsPath();

    // Every failure resets the pointer, tells the user and reopens the settings file, so memory
    // matches the file on disk, then gives false.
    auto fail = [&](const QString& message) {
        window.SetNormalPointer();
        CurrentReporter().ShowMessage(message);
        OpenSettingsFile(path);
        return false;
    };
    try {
        // Parameters go first; when they fail, the company row is not touched.
        UploadUserParameters();
        WriteSettingText(QStringLiteral("UpLoadConnect"), NowText());
    } catch (const std::exception&) {
        return fail(QStringLiteral("Feil i opplasting av instillingar."));
    }
    try {
        TableQuery& company = window.iQuery;
        // The row goes into edit mode before the save, so UpLoadConnect, written just above, is in
        // the file text read next.
        company.Edit();
        SaveSettings();
        const std::optional<QByteArray> bytes = ReadWholeFile(path);
        if (!bytes) throw FileError("the settings file cannot be read: " + path.toStdString(), 0);
        company.SetFieldValue(QStringLiteral("inifile"), ProtectPasswordsInSettingsText(DecodeTextFile(*bytes)));
        company.Post();
    } catch (const std::exception&) {
        // Discards the pending edit, so the company row keeps its stored file.
        window.iQuery.Cancel();
        return fail(QStringLiteral("Feil i opplasting av ") + path);
    }
    // Reopened on success too, because SaveSettings and the file read happened in between.
    OpenSettingsFile(path);
    window.SetServerMessage(QStringLiteral("Innstillingane er lasta opp."), false);
    WriteSettingText(QStringLiteral("UpLoadDate"), NowText());
    WriteSettingInt(QStringLiteral("UpLoadCount"), ReadSettingInt(QStringLiteral("UploadCount")) + 1);
    return true;
}

void UploadUserParameters() {
    ValidationServerWindow& window = CreateServerWindow();
    NormalPointerOnError pointer(window);
    WriteLog(QStringLiteral("Lastar opp alle instillingane dine ..."));
    const ParameterOwner owner = CurrentParameterOwner();
    const QString path = SettingsPath();
    SaveSettings();

    TextFile file;
    if (OpenTextForRead(file, path) != 0)
        throw FileError("the settings file cannot be opened: " + path.toStdString(), 0);
    window.SetServerMessage(QStringLiteral("Lastar opp alle innstillingar dine ...."), true);

    ParameterUploadPass pass(window, owner);
    // Keys before the first category line belong to STANDARD.
    pass.SelectCategory(kStandardSection);
    QString line;
    while (file.ReadLine(line)) {
        const SettingsUploadLine parsed = ClassifySettingsLine(line);
        if (parsed.kind == SettingsUploadLine::kCategory) {
            if (VerboseLogging()) WriteLog(QStringLiteral("PARAMETER: set kategori til ") + parsed.category);
            pass.SelectCategory(parsed.category);
        } else if (parsed.kind == SettingsUploadLine::kKey) {
            // Plain passwords are scrambled before comparison, so a stored scrambled row equals an
            // unchanged local password.
            pass.Apply(parsed.name, UploadValue(parsed.name, parsed.value));
        }
    }
    // Closed before the settings file is opened again.
    CloseTextFile(file);
    OpenSettingsFile(path);
    window.SetServerMessage(QStringLiteral("Innstillingane er lasta opp."), false);
    WriteLog(QStringLiteral("Ferdig å laste opp innstillingane dine"));
}

}  // namespace dumpvakt
