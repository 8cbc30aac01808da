#pragma once
// Files dropped on the window open as if named on the command line: *.gam as
// a steel grade, *.scm as a quenchant; any other file is refused with a message.
// Watches the window and its text fields, which would otherwise take the
// dropped names as text.

#include <QObject>

class TForm1;

class FileDropHandler : public QObject {
    Q_OBJECT

public:
    explicit FileDropHandler(TForm1& form);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TForm1& form_;
};
