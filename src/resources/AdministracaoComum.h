#pragma once
// What the two tabs of the administration share: refusals, one operation in
// one transaction, and the position of the editor.
#include "resources/ListaRecursos.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace vorn::recursos::administracao {

// Shows the refusal in a plain box; false.
bool recusa(const QString& mensagem);

// Runs `corpo` with the hourglass, inside a transaction that is kept only
// when it returns true; a failure is told ("number - description") and gives
// false with everything rolled back.
bool operacao(const AbreBase& toponimia, const std::function<bool(const QSqlDatabase&)>& corpo);

// True when the query gives a row.
bool existe(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores);

struct Posicao {
    double x = 0, y = 0;
};

// x and y of the editor, or none after the refusal of the first that fails.
std::optional<Posicao> posicaoEditor(const QString& x, const QString& y);

// Yes / No to the operator; true for Yes.
bool confirma(const QString& pergunta);

} // namespace vorn::recursos::administracao
