// A chart saved as a picture, SVG or PNG by its file name, drawn into memory and written whole or not at all.

#include "window/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QRect>
#include <QSvgGenerator>

#include "files/safe_file.h"
#include "window/local_file_name.h"

bool wants_svg(const QString& file_name) { return file_name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive); }

void save_picture(const QString& file_name, QSize size, const std::function<void(QPainter&)>& paint,
                  const std::function<QImage()>& png, const std::optional<QString>& title,
                  const std::optional<QString>& description) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (wants_svg(file_name)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        if (title) svg.setTitle(*title);
        if (description) svg.setDescription(*description);
        QPainter painter(&svg);
        paint(painter);
    } else {
        png().save(&buffer, "PNG");
    }
    varkon::write_file_safely(local_file_name(file_name), bytes.toStdString());
}
