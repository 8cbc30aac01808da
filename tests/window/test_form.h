#pragma once
// The window with its two seams replaced: message boxes are recorded instead
// of shown, file dialogs answer from a queue (an empty answer is a cancel).

#include <QFileDialog>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "window/vkwin01.h"

class TestForm : public TForm1 {
public:
    using TForm1::MessageKind;
    struct Message {
        MessageKind kind;
        QString text;
    };

    explicit TestForm(varkon::SimulationState& s) : TForm1(s) {}

    std::vector<Message> messages;
    std::function<void()> while_message_shown;  // what the box would do meanwhile
    std::deque<QString> file_answers;
    std::vector<const QFileDialog*> dialogs_asked;

    // Starts a run and waits for the window to get the state back.
    bool run_to_end(int timeout_ms = 60000) {
        QSignalSpy finished(this, &TForm1::runFinished);
        BitBtn4Click();
        return finished.wait(timeout_ms);
    }

protected:
    void show_message(MessageKind kind, const QString& text) override {
        messages.push_back({kind, text});
        if (while_message_shown) while_message_shown();
    }
    QString ask_file_name(QFileDialog& dialog) override {
        dialogs_asked.push_back(&dialog);
        if (file_answers.empty()) return {};
        QString answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    }
};

// A zero-filled state of its own for every test, as at program start.
inline std::unique_ptr<varkon::SimulationState> fresh_state() { return std::make_unique<varkon::SimulationState>(); }

inline QString test_data(const char* name) { return QStringLiteral(VARKON_WINDOW_TEST_DATA "/") + name; }
inline QString example(const char* name) { return QStringLiteral(VARKON_EXAMPLES "/") + name; }

// A window on a state of its own with the example grade C45 and quenchant
// water, as a user opens them.
struct ExampleWindow {
    std::unique_ptr<varkon::SimulationState> state = fresh_state();
    TestForm form{*state};

    // False when either file was refused.
    bool open_examples() { return form.open_grade(example("C45.gam")) && form.open_quenchant(example("water.scm")); }
    // Opened and run with the fields as they start (quenched from 850 °C, stopped at Ms): false
    // unless the run ended with results and without a message.
    bool run_examples() { return open_examples() && form.run_to_end() && form.has_results() && form.messages.empty(); }
};
