#pragma once

#include <QCoro/QCoroTask>

// Lets a started task run on without an owner; it frees itself when it ends.
template <typename T> void detach(QCoro::Task<T> &&task) { [[maybe_unused]] QCoro::Task<T> dropped = std::move(task); }
