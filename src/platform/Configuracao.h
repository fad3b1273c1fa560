#pragma once
// The settings table `fileloc` of the local database: keys matched without
// regard to case, the first row in table order winning.
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn::platform {

// Radii in km written when the table has none (Raio1..Raio3).
inline constexpr std::int32_t RAIO1_OMISSAO = 40;
inline constexpr std::int32_t RAIO2_OMISSAO = 70;
inline constexpr std::int32_t RAIO3_OMISSAO = 125;

// The row of `nome` (any case; the first in table order). nullopt when no row
// exists; a row with a Null `caminho` gives a null QString. Throws DbError.
std::optional<QString> leConfiguracao(const QSqlDatabase& db, const QString& nome);
// Rewrites `caminho` of the row of `nome` that is read (any case, the first
// in table order); never adds a row. Gives false when there is none. Throws
// DbError.
bool gravaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor);
// Adds a row (the radius defaults). Throws DbError.
void acrescentaConfiguracao(const QSqlDatabase& db, const QString& nome, const QString& valor);

} // namespace vorn::platform
