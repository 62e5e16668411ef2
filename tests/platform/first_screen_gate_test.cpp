/*
 * Checks that work handed to the gate runs at once while nothing holds it, and otherwise waits for
 * the release and then for the event loop. The gate is reached through static functions, so its
 * state is not tied to an object of the test.
 */
#include "platform/first_screen_gate.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <memory>

TEST(FirstScreenGateTest, WorkWaitsForTheFirstScreenWhileHeld)
{
    int ran = 0;
    QObject context;
    FirstScreenGate::later(&context, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "with nothing holding the gate the work runs at once";

    FirstScreenGate::hold();
    auto gone = std::make_unique<QObject>();
    // The steps of 1, 10 and 100 show in one number which work ran: 11 is right, while 111 would
    // include the work of the deleted object.
    FirstScreenGate::later(&context, [&] { ran += 10; });
    FirstScreenGate::later(gone.get(), [&] { ran += 100; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);

    gone.reset();
    FirstScreenGate::release();
    EXPECT_EQ(ran, 1) << "the work runs after the releasing frame, not inside it";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 11) << "work whose object is gone is dropped";
    EXPECT_FALSE(FirstScreenGate::isHeld());

    FirstScreenGate::release();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 11) << "a second release runs nothing again";
}
