#pragma once
// How a failed assertion shows a QString (between quotes, as UTF-8), a
// rectangle and a point.
#include <QPoint>
#include <QRect>
#include <QString>
#include <ostream>
#include <string_view>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(QLatin1StringView s, std::ostream* os)
{
    *os << '"' << std::string_view(s.data(), std::size_t(s.size())) << '"';
}
QT_END_NAMESPACE
