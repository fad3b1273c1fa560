#pragma once
#include "platform/Database.h"

#include <QString>

#include <functional>
#include <gtest/gtest.h>
#include <utility>

// The number of the database error `f` throws (with a description), or 0
// when it throws none.
inline int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vorn::platform::DbError& e) {
        EXPECT_FALSE(e.descricao.isEmpty());
        return e.numero;
    }
    return 0;
}

// The number and the description of the database error `f` throws, or 0 and
// an empty text when it throws none.
inline std::pair<int, QString> errorAndMessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vorn::platform::DbError& e) {
        return {e.numero, e.descricao};
    }
    return {0, QString()};
}
