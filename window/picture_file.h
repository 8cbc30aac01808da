#pragma once
// A chart saved as a picture: SVG when the file name ends in .svg, PNG
// otherwise, drawn into memory first and written whole or not at all
// (files/safe_file's write_file_safely), as every other output is.

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// Whether `file_name` asks for SVG.
bool wants_svg(const QString& file_name);

// `paint` draws the SVG picture on a canvas of `size`; `png` gives the image
// otherwise. The SVG carries `title` and `description` when they are given,
// the toolkit's own otherwise.
void save_picture(const QString& file_name, QSize size, const std::function<void(QPainter&)>& paint,
                  const std::function<QImage()>& png, const std::optional<QString>& title = std::nullopt,
                  const std::optional<QString>& description = std::nullopt);
