// A reporter for tests that keeps every message it is given, with its title.
#pragma once

#include "environment/reporter.h"

#include <QString>
#include <QStringList>

namespace dumpvakt {

// Records everything shown through the reporter interface into a Record the test owns, and
// declines every question.
class RecordingReporter : public Reporter {
public:
    // Held by pointer, so a test can still read what was recorded after the ScopedReporter that
    // owns the reporter has destroyed it.
    struct Record {
        QStringList messages;  // "title|text"
        // Counts SetBusy(true) and SetBusy(false) calls, so a test can check that they come in
        // pairs.
        int busyOn = 0;
        int busyOff = 0;
    };
    explicit RecordingReporter(Record* record) : record_(record) {}

    void ShowMessage(const QString& text, const QString& title) override {
        record_->messages.append(title + u'|' + text);
    }
    // Every question is declined: yes/no gives false and input gives nothing, whatever the
    // default.
    bool AskYesNo(const QString&, bool) override { return false; }
    std::optional<QString> AskInput(const QString&, const QString&, bool) override { return std::nullopt; }
    void SetBusy(bool busy) override { ++(busy ? record_->busyOn : record_->busyOff); }
    void ProcessOneEvent() override {}
    void ReportError(const QString& text) override { record_->messages.append(QStringLiteral("error|") + text); }

private:
    Record* record_;
};

}  // namespace dumpvakt
