// Every window of the program made as small as a person can make it (and at the sizes that once
// broke the system information and mail settings windows): it stops at the size its layout
// needs, and no control is cut off or covers another. The backup and restore windows, which need
// a database, are checked the same way in their own tests.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

#include "backup/forms/backup_config_form.h"
#include "backup/forms/history_form.h"
#include "database/forms/logon_form.h"
#include "server/forms/http_download_form.h"
#include "server/forms/sql_form.h"
#include "tools/forms/editor_form.h"
#include "tools/forms/mail_setup_form.h"
#include "tools/forms/print_form.h"
#include "tools/forms/print_setup_form.h"
#include "tools/forms/system_info_form.h"
#include "tools/forms/web_reader_setup_form.h"
#include "ui/input_prompt.h"
#include "ui/text_list_editor.h"
#include "window_layout_check.h"
#include "window_test_fixture.h"

namespace dumpvakt {
namespace {

class WindowMinimumSizeTest : public testing::WindowTest {};

TEST_F(WindowMinimumSizeTest, EveryWindowStopsAtTheSizeItsControlsNeed) {
    struct Window {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Window windows[] = {
        {"logon", [] { return std::make_unique<TLogonForm>(); }},
        {"input prompt", [] { return std::make_unique<TInputForm>(QStringLiteral("Passord til root:firma@db1"), QString()); }},
        {"text list editor", [] { return std::make_unique<TRegTextForm>(); }},
        {"backup settings", [] { return std::make_unique<TSQLBackupConfigForm>(); }},
        {"history", [] { return std::make_unique<TSQLHistoryForm>(QString(), QStringLiteral("firma")); }},
        {"download", [] { return std::make_unique<THttpDownloadForm>(); }},
        {"validation server", [] { return std::make_unique<TSQLform>(); }},
        {"mail settings", [] { return std::make_unique<TfmSetup>(); }},
        {"print setup", [] { return std::make_unique<TPrintSetupForm>(); }},
        {"web reader setup", [] { return std::make_unique<TWebReaderSetupForm>(); }},
        {"system information", [] { return std::make_unique<TSystemInfoForm>(); }},
        {"text editor", [] { return std::make_unique<TEditorForm>(); }},
        {"print preview", [] { return std::make_unique<TPrintForm>(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        window->show();
        QApplication::processEvents();
        for (const QSize& small : {QSize(400, 300), QSize(330, 250), QSize(1, 1)}) {
            window->resize(small);
            QApplication::processEvents();
            EXPECT_GE(window->width(), window->minimumSizeHint().width()) << small.width();
            EXPECT_GE(window->height(), window->minimumSizeHint().height()) << small.width();
            const QStringList faults = testing::LayoutFaults(window.get());
            EXPECT_TRUE(faults.isEmpty()) << small.width() << "x" << small.height() << ":\n"
                                          << faults.join('\n').toStdString();
        }
        window->close();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace dumpvakt
