// A fresh program run for a tools window test: the run of ToolsTest, and a reporter that answers
// questions from a script and records what it was told. Every window the test leaves open is
// closed afterwards.
#pragma once

#include "environment/reporter.h"
#include "tools_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace dumpvakt {

class ScriptedReporter : public Reporter {
public:
    struct Script {
        std::deque<bool> yesNo;             // answers to questions, in order (none left: the preset)
        std::deque<QString> inputs;         // answers to input prompts (none left: cancelled)
        QStringList questions;              // every question and prompt asked
        QStringList messages;               // every information box and error report
    };
    explicit ScriptedReporter(Script* script) : script_(script) {}

    void ShowMessage(const QString& text, const QString&) override { script_->messages << text; }
    bool AskYesNo(const QString& question, bool preset) override {
        script_->questions << question + (preset ? QStringLiteral(" [Ja]") : QStringLiteral(" [Nei]"));
        if (script_->yesNo.empty()) return preset;
        const bool answer = script_->yesNo.front();
        script_->yesNo.pop_front();
        return answer;
    }
    std::optional<QString> AskInput(const QString& question, const QString&, bool) override {
        script_->questions << question;
        if (script_->inputs.empty()) return std::nullopt;
        const QString answer = script_->inputs.front();
        script_->inputs.pop_front();
        return answer;
    }
    void SetBusy(bool) override {}
    void ProcessOneEvent() override { QApplication::processEvents(); }
    void ReportError(const QString& text) override { script_->messages << text; }

private:
    Script* script_;
};

class FormsTest : public ToolsTest {
protected:
    FormsTest() : reporter_(std::make_unique<ScriptedReporter>(&script_)) {}
    ~FormsTest() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QApplication::processEvents();
    }

    // Runs `action` on the modal window as soon as one is shown (for code that waits in exec()).
    static void WhenModalShown(std::function<void(QWidget*)> action) {
        auto tries = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [action, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                action(modal);
            } else if (++*tries < 400) {
                if (auto next = weak.lock()) QTimer::singleShot(5, [next] { (*next)(); });
            }
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
    }

    ScriptedReporter::Script script_;
    ScopedReporter reporter_;
};

}  // namespace dumpvakt
