#pragma once
// What the two tabs of the administration share: refusals, one operation in
// one transaction, and the position of the editor.
#include "resources/ListaRecursos.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace vorn::recursos::administracao {

// Shows the refusal in a plain box; false.
bool recusa(const QString& mensagem);

// Runs `corpo` with the hourglass, inside a transaction that is kept only
// when it returns true; a failure is told ("number - description") and gives
// false with everything rolled back.
bool operacao(const AbreBase& toponimia, const std::function<bool(const QSqlDatabase&)>& corpo);

// True when the query gives a row.
bool existe(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores);

// A value that no other row of a table may repeat: the condition on a row,
// its values, and the refusal.
struct Repeticao {
    QString condicao;
    QVariantList valores;
    QString mensagem;
};

// Refuses with the message of the first repetition found in a row of
// `tabela` other than the one whose `colunaChave` is `chave` (Null: any row).
bool semRepeticoes(const QSqlDatabase& bd, const QString& tabela, const QString& colunaChave, const QVariant& chave,
                   const std::vector<Repeticao>& repeticoes);

struct Posicao {
    double x = 0, y = 0;
};

// x and y of the editor, or none after the refusal of the first that fails
// (each a coordinate box of coordenadaEditor, the point one that converts to
// WGS84). With `metrosInteiros` (a post), the point judged is the whole
// metres that the triangulation reads, each within 32 bits.
std::optional<Posicao> posicaoEditor(const QString& x, const QString& y, bool metrosInteiros);

// Yes / No to the operator; true for Yes.
bool confirma(const QString& pergunta);

} // namespace vorn::recursos::administracao
