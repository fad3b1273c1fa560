#pragma once
#include "platform/Database.h"

#include <functional>
#include <gtest/gtest.h>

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
