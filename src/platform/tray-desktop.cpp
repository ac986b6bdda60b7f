// The tray of a Linux desktop session, through AppIndicator and GTK. Built as
// a module of its own so that a headless run never maps the GUI libraries.
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <signal.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/close_request.h"
#include "platform/tray.h"

namespace halvane::platform {

namespace {

// Runs a function on the GTK thread; GTK may only be touched there.
void OnGtkThread(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* fn = static_cast<std::function<void()>*>(data);
        (*fn)();
        delete fn;
        return G_SOURCE_REMOVE;
      },
      heap);
}

class DesktopTray : public Tray {
 public:
  DesktopTray() {
    indicator_ = app_indicator_new("halvane", "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    menu_ = gtk_menu_new();
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    // SIGINT and SIGTERM close the program as the close entry does.
    g_unix_signal_add(SIGINT, &DesktopTray::OnSignal, this);
    g_unix_signal_add(SIGTERM, &DesktopTray::OnSignal, this);
  }

  void Run(std::function<void()> on_ready) override {
    Spawn(std::move(on_ready));
    gtk_main();
  }

  ~DesktopTray() override {
    std::vector<std::thread> threads;
    {
      base::MutexLock lock(&mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
    RemoveIconFile();
  }

  // The indicator takes icons by file name only. The file lives in a folder
  // of our own with an unguessable name: a fixed name in the shared
  // temporary folder could be a link planted by another user.
  void SetIcon(const std::vector<uint8_t>& ico) override {
    std::string path;
    {
      base::MutexLock lock(&mutex_);
      if (icon_dir_.empty()) {
        gchar* dir = g_dir_make_tmp("halvane-tray-XXXXXX", nullptr);
        if (dir == nullptr) return;
        icon_dir_ = dir;
        g_free(dir);
      }
      path = icon_dir_ + "/halvane.ico";
      if (!g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(ico.data()),
                               static_cast<gssize>(ico.size()), nullptr)) {
        return;
      }
    }
    OnGtkThread([this, path] { app_indicator_set_icon_full(indicator_, path.c_str(), "halvane"); });
  }

  void SetTooltip(const std::string& text) override {
    OnGtkThread([this, text] { app_indicator_set_title(indicator_, text.c_str()); });
  }

  int AddMenuItem(const std::string& title, const std::string& tooltip, std::function<void()> on_click) override {
    int id;
    {
      base::MutexLock lock(&mutex_);
      id = ++last_id_;
      clicks_[id] = std::move(on_click);
    }
    OnGtkThread([this, id, title, tooltip] {
      GtkWidget* item = gtk_menu_item_new_with_label(title.c_str());
      gtk_widget_set_tooltip_text(item, tooltip.c_str());
      g_signal_connect(item, "activate", G_CALLBACK(&DesktopTray::OnActivate), GINT_TO_POINTER(id));
      g_object_set_data(G_OBJECT(item), "tray", this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
      gtk_widget_show(item);
      items_[id] = item;
    });
    return id;
  }

  void DisableMenuItem(int item) override {
    OnGtkThread([this, item] {
      if (auto it = items_.find(item); it != items_.end()) gtk_widget_set_sensitive(it->second, FALSE);
    });
  }

  void OnCloseRequest(std::function<void()> on_close) override { close_.SetHandler(std::move(on_close)); }

  void Quit() override {
    // Now, not on the GTK thread: the close entry ends the process right after.
    RemoveIconFile();
    OnGtkThread([this] {
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      gtk_main_quit();
    });
  }

 private:
  // Runs `work` on a thread of the tray's own, so the GTK loop never waits
  // for a handler; the destructor joins it.
  void Spawn(std::function<void()> work) {
    base::MutexLock lock(&mutex_);
    threads_.emplace_back(std::move(work));
  }

  void RemoveIconFile() {
    base::MutexLock lock(&mutex_);
    if (icon_dir_.empty()) return;
    g_remove((icon_dir_ + "/halvane.ico").c_str());
    g_rmdir(icon_dir_.c_str());
    icon_dir_.clear();
  }

  static void OnActivate(GtkWidget* widget, gpointer id) {
    auto* self = static_cast<DesktopTray*>(g_object_get_data(G_OBJECT(widget), "tray"));
    std::function<void()> click;
    {
      base::MutexLock lock(&self->mutex_);
      click = self->clicks_[GPOINTER_TO_INT(id)];
    }
    if (click) self->Spawn(std::move(click));
  }

  static gboolean OnSignal(gpointer data) {
    auto* self = static_cast<DesktopTray*>(data);
    // A close request before the menu exists is kept until it does.
    if (std::function<void()> on_close = self->close_.Take()) self->Spawn(std::move(on_close));
    return G_SOURCE_CONTINUE;
  }

  AppIndicator* indicator_;
  GtkWidget* menu_;
  std::map<int, GtkWidget*> items_;  // GTK thread only
  base::Mutex mutex_;
  int last_id_ GUARDED_BY(mutex_) = 0;
  std::map<int, std::function<void()>> clicks_ GUARDED_BY(mutex_);
  CloseRequest close_;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
  std::string icon_dir_ GUARDED_BY(mutex_);  // empty until an icon is set
};

}  // namespace

}  // namespace halvane::platform

// The module's one entry point, found by name with dlsym. Null when no
// graphical session can be reached; the caller owns the tray.
extern "C" __attribute__((visibility("default"))) halvane::platform::Tray* halvane_new_desktop_tray() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return new halvane::platform::DesktopTray();
}
