// Signal handlers that go with their owner; GLib objects only, no display.

#include <gtest/gtest.h>
#include <gio/gio.h>

#include <optional>

#include "platform/gtk/glib_util.h"

namespace wispane::testing {
namespace {

using gtk::GRef;
using gtk::SignalConnections;

void count(GSimpleAction*, GVariant*, gpointer activations) { ++*static_cast<int*>(activations); }

class SignalConnectionsTest : public ::testing::Test {
 protected:
  // A disconnect on a gone instance or handler would be a critical; here it fails the test.
  void SetUp() override { g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)); }
};

TEST_F(SignalConnectionsTest, NoHandlerRunsOnceItsOwnerIsGone) {
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
  int activations = 0;
  {
    SignalConnections owner;
    owner.connect(action.get(), "activate", G_CALLBACK(&count), &activations);
    owner.connect(action.get(), "activate", G_CALLBACK(&count), &activations, /*after=*/true);
    g_action_activate(G_ACTION(action.get()), nullptr);
    EXPECT_EQ(activations, 2);
  }
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(activations, 2);

  SignalConnections early;
  early.connect(action.get(), "activate", G_CALLBACK(&count), &activations);
  early.disconnect_all();
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(activations, 2);
}

TEST_F(SignalConnectionsTest, AnInstanceThatWentFirstIsPassedOver) {
  int activations = 0;
  SignalConnections owner;
  std::optional<GRef<GSimpleAction>> gone(GRef<GSimpleAction>::adopt(g_simple_action_new("a", nullptr)));
  owner.connect(gone->get(), "activate", G_CALLBACK(&count), &activations);
  auto other = GRef<GSimpleAction>::adopt(g_simple_action_new("b", nullptr));
  owner.connect(other.get(), "activate", G_CALLBACK(&count), &activations);
  gone.reset();  // finalized, its handlers with it
  owner.disconnect_all();
  g_action_activate(G_ACTION(other.get()), nullptr);
  EXPECT_EQ(activations, 0);
}

}  // namespace
}  // namespace wispane::testing
