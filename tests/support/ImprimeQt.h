#pragma once
// How a failed assertion shows a QString: between quotes, as UTF-8.
#include <QString>
#include <ostream>
#include <string_view>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(QLatin1StringView s, std::ostream* os)
{
    *os << '"' << std::string_view(s.data(), std::size_t(s.size())) << '"';
}
QT_END_NAMESPACE
