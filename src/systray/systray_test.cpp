#include "systray/systray.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/tray.h"
#include "support/test_services.h"
#include "systray/icon.h"

namespace halvane::systray {
namespace {

// Records what the tray logic asks of the platform.
class FakeTray : public platform::Tray {
 public:
  struct Item {
    std::string title, tooltip;
    std::function<void()> on_click;
    bool enabled = true;
  };

  // Like a real tray: runs until Quit.
  void Run(std::function<void()> on_ready) override {
    on_ready();
    base::MutexLock lock(&mutex);
    while (!quit_) changed.Wait(&mutex);
  }
  void SetIcon(const std::vector<uint8_t>& ico) override { icon_size = ico.size(); }
  void SetTooltip(const std::string& text) override { tooltip = text; }
  int AddMenuItem(const std::string& title, const std::string& tip, std::function<void()> on_click) override {
    base::MutexLock lock(&mutex);
    items.push_back({title, tip, std::move(on_click)});
    changed.SignalAll();
    return static_cast<int>(items.size()) - 1;
  }
  void DisableMenuItem(int item) override {
    base::MutexLock lock(&mutex);
    items[item].enabled = false;
  }
  void OnCloseRequest(std::function<void()> on_close) override {
    base::MutexLock lock(&mutex);
    close_request = std::move(on_close);
    changed.SignalAll();
  }
  void Quit() override {
    base::MutexLock lock(&mutex);
    quit_ = true;
    changed.SignalAll();
  }
  bool Quitted() {
    base::MutexLock lock(&mutex);
    return quit_;
  }

  bool WaitForMenu() {
    base::MutexLock lock(&mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (items.size() != 2 || !close_request) {
      if (!changed.WaitUntil(&mutex, deadline)) return false;
    }
    return true;
  }

  base::Mutex mutex;
  base::CondVar changed;
  std::vector<Item> items;
  std::function<void()> close_request;
  size_t icon_size = 0;
  std::string tooltip;

 private:
  bool quit_ GUARDED_BY(mutex) = false;
};

TEST(SystrayTest, MenuHasDisabledVersionAndCloseEntryThatExitsWithZero) {
  support::TestServices services;
  FakeTray tray;
  std::mutex exits_mutex;
  std::vector<int> exits;
  Systray systray(services.Services(), tray, "1.26", [&](int code) {
    std::lock_guard<std::mutex> lock(exits_mutex);
    exits.push_back(code);
  });
  std::thread loop([&] { systray.Run(); });
  ASSERT_TRUE(tray.WaitForMenu());
  EXPECT_TRUE(services.Log().Has("[INFO] loaded configuration: " + [&] {
    std::string json;
    EXPECT_TRUE(services.Configuration().ToJson(&json, true).ok());
    return json;
  }() + " "));

  EXPECT_EQ(1150u, tray.icon_size);
  EXPECT_EQ("Brelvik Halvane", tray.tooltip);
  ASSERT_EQ(2u, tray.items.size());
  EXPECT_EQ("Version 1.26", tray.items[0].title);
  EXPECT_EQ("Version 1.26", tray.items[0].tooltip);
  EXPECT_FALSE(tray.items[0].enabled);
  EXPECT_EQ(
      "Anwendung schlie\xC3\x9F"
      "en",
      tray.items[1].title);
  EXPECT_TRUE(tray.items[1].enabled);
  EXPECT_TRUE(exits.empty());

  tray.items[1].on_click();
  EXPECT_TRUE(tray.Quitted());
  // The close entry exits with 0, and so does the end of the tray's loop.
  loop.join();
  EXPECT_EQ((std::vector<int>{0, 0}), exits);
  tray.close_request();
  EXPECT_EQ((std::vector<int>{0, 0, 0}), exits);
}

TEST(SystrayTest, IconIsOneSixteenPixelImageOf32Bits) {
  const auto& ico = Icon();
  ASSERT_EQ(1150u, ico.size());
  // The count follows two 16-bit fields, low byte first, and the image's entry starts at byte 6.
  EXPECT_EQ(1, ico[4]);    // one image
  EXPECT_EQ(16, ico[6]);   // width
  EXPECT_EQ(16, ico[7]);   // height
  EXPECT_EQ(32, ico[12]);  // bits per pixel
}

}  // namespace
}  // namespace halvane::systray
