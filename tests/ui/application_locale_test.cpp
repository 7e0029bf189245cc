// The program's application object makes Norwegian Nynorsk (Norway) the locale at start, so that
// Qt's own file dialog shows its date and size columns in nynorsk whatever the system's locale is
// (the tests run under the C locale, as a server without a language setting does).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

#include "temp_dir.h"

namespace dumpvakt {
namespace {

TEST(ApplicationLocale, AFileDialogShowsDatesAndSizesInNynorsk) {
    const QLocale nynorsk(QLocale::NorwegianNynorsk, QLocale::Norway);
    EXPECT_EQ(QLocale().name(), nynorsk.name());

    testing::TempDir temp;
    const std::string file = temp.WriteFile("rapport.txt", std::string(47, 'x')).string();
    const QDateTime written(QDate(2026, 12, 14), QTime(10, 15));
    struct timespec times[2] = {{written.toSecsSinceEpoch(), 0}, {written.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    QFileDialog dialog(nullptr, QStringLiteral("Vel fil"), QString::fromStdString(temp.folder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QModelIndex index;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        index = model->index(QString::fromStdString(file));
        if (index.isValid() && model->data(index.siblingAtColumn(1)).toString() != QString()) break;
    }
    ASSERT_TRUE(index.isValid());
    const QString size = model->data(index.siblingAtColumn(1)).toString();
    const QString date = model->data(index.siblingAtColumn(3)).toString();
    EXPECT_EQ(size, nynorsk.formattedDataSize(47)) << size.toStdString();
    EXPECT_EQ(date, nynorsk.toString(written, QLocale::ShortFormat)) << date.toStdString();
    EXPECT_NE(date, QLocale::c().toString(written, QLocale::ShortFormat));
    EXPECT_FALSE(size.contains(QStringLiteral("bytes"))) << size.toStdString();
    dialog.close();
}

}  // namespace
}  // namespace dumpvakt
