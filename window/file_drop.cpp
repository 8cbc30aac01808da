// Files dropped on the window: a grade or a quenchant opened as if named on the command line, others refused.

#include "window/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "window/vkwin01.h"

namespace {

bool carries_local_files(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

FileDropHandler::FileDropHandler(TForm1& form) : QObject(&form), form_(form) {
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
    for (QLineEdit* field : form_.findChildren<QLineEdit*>()) field->installEventFilter(this);
}

bool FileDropHandler::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (!carries_local_files(drag->mimeData())) break;
        // Accepted whatever the kind, so that a wrong file gets its message on the drop.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        if (!carries_local_files(drop->mimeData())) break;
        QStringList names;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile()) names << url.toLocalFile();
        drop->acceptProposedAction();
        // A run reads the grade and quenchant it started with; the fields stay locked until it ends.
        if (form_.run_in_progress())
            form_.statusBar()->showMessage(tr("A calculation is running: the dropped files were not opened."));
        else
            form_.open_files(names);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}
