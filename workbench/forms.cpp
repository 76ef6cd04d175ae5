#include "workbench/forms.h"

#include <utility>

TApplication* Application = nullptr;

void TMemoLines::DoClear() {
    peer_.Clear();
    items_.clear();
}

void TMemoLines::DoAdd(text::WideView entry) {
    text::WideString line(entry);
    // The control is updated before the list, so if Append throws, Items() does not report an
    // entry that was not added. The move must wait, because the span points at `line`.
    peer_.Append(std::span<const text::WideString>(&line, 1));
    items_.push_back(std::move(line));
}

void TMemoLines::DoAddStrings(const TStrings& source) {
    const std::span<const text::WideString> entries = source.Items();
    peer_.Append(entries);
    items_.insert(items_.end(), entries.begin(), entries.end());
}

TForm::TForm(TApplication* owner, const toolkit::WindowStyle& style)
    : application_(owner),
      window_(owner->Toolkit().NewWindow(style)),
      clientWidth_(style.clientWidth),
      clientHeight_(style.clientHeight) {
    window_->OnResize([this](int width, int height) {
        // The size is stored outside the guarded part, so the handler already reads the new one
        // and a failure in it cannot lose the size.
        clientWidth_ = width;
        clientHeight_ = height;
        application_->Guard([this] {
            if (OnResize) OnResize(this);
        })();
    });
    window_->OnDropFiles([this](std::span<const text::WideString> fileNames) {
        // Guard wraps only handlers without arguments, so an event with arguments is wrapped anew
        // each time and run at once, while the span is still valid.
        application_->Guard([this, fileNames] {
            if (OnDropFiles) OnDropFiles(this, fileNames);
        })();
    });
    window_->OnCloseQuery([this] {
        TCloseAction action = TCloseAction::caHide;
        bool canClose = true;
        bool handled = false;
        // A refusal by OnCloseQuery skips OnClose and leaves `handled` false. With no handlers
        // set, the action stays caHide and the window may close.
        application_->Guard([&] {
            if (OnCloseQuery) OnCloseQuery(this, canClose);
            if (!canClose) return;
            if (OnClose) OnClose(this, action);
            handled = true;
        })();
        // A handler that failed keeps the window open, as a refusal would.
        return handled && action != TCloseAction::caNone;
    });
}

toolkit::Timer& TForm::AddTimer(TNotifyEvent onTimeout) {
    return window_->AddTimer(application_->Guard([this, onTimeout] { onTimeout(this); }));
}

TMemo* TForm::AddMemo(text::WideView name, const toolkit::Bounds& bounds) {
    toolkit::Memo& peer = window_->AddMemo(name, bounds);
    auto memo = std::make_unique<TMemo>(peer);
    // The control lives on the heap, so this pointer stays good when its owner moves into
    // controls_ and when that vector grows.
    TMemo* control = memo.get();
    peer.OnLineChosen([this, control](text::WideView line) {
        application_->Guard([control, line] {
            if (control->OnLineChosen) control->OnLineChosen(control, line);
        })();
    });
    peer.OnChanged(application_->Guard([control] {
        if (control->OnChange) control->OnChange(control);
    }));
    Connect(control, peer);
    controls_.push_back(std::move(memo));
    return control;
}

TEdit* TForm::AddEdit(text::WideView name, const toolkit::Bounds& bounds) {
    toolkit::Edit& peer = window_->AddEdit(name, bounds);
    auto edit = std::make_unique<TEdit>(peer);
    TEdit* control = edit.get();
    Connect(control, peer);
    controls_.push_back(std::move(edit));
    return control;
}

void TForm::Connect(TCustomEdit* control, toolkit::TextControl& peer) {
    peer.OnCaretMoved(application_->Guard([control] {
        if (control->OnCaretMoved) control->OnCaretMoved(control);
    }));
    peer.OnFocus(application_->Guard([control] {
        if (control->OnEnter) control->OnEnter(control);
    }));
}

TLabel* TForm::AddLabel(text::WideView name, const toolkit::Bounds& bounds) {
    auto label = std::make_unique<TLabel>(window_->AddLabel(name, bounds));
    TLabel* control = label.get();
    controls_.push_back(std::move(label));
    return control;
}

void TForm::ShowFind(bool replace, const toolkit::FindRequest& start,
                     std::function<void(const toolkit::FindRequest&)> onRequest) {
    window_->ShowFind(
        replace, start,
        [this, onRequest = std::move(onRequest)](const toolkit::FindRequest& request) {
            // The request is captured by reference, which works because the guarded call finishes
            // before this callback returns.
            application_->Guard([&] { onRequest(request); })();
        });
}

TButton* TForm::AddButton(text::WideView name, const toolkit::Bounds& bounds,
                          text::WideView caption) {
    toolkit::Button& peer = window_->AddButton(name, bounds, caption);
    auto button = std::make_unique<TButton>(peer);
    TButton* control = button.get();
    // Going through Click() gives a user's click the same path as a call of Click() from the
    // program.
    peer.OnClick(application_->Guard([control] { control->Click(); }));
    controls_.push_back(std::move(button));
    return control;
}

void TForm::SetMenuBar(std::vector<toolkit::Menu> menus) {
    for (toolkit::Menu& menu : menus) {
        for (toolkit::MenuItem& item : menu.items) {
            if (item.onChoose) item.onChoose = application_->Guard(std::move(item.onChoose));
        }
    }
    window_->OnMenuOpening([this](int menu) {
        application_->Guard([this, menu] {
            if (OnMenuOpening) OnMenuOpening(menu);
        })();
    });
    window_->SetMenuBar(menus);
}

void TForm::AddShortcut(const toolkit::Shortcut& shortcut, TNotifyEvent handler) {
    // Unlike the event fields, this handler is fixed here: the shortcut keeps its own copy.
    window_->AddShortcut(shortcut, application_->Guard([this, handler = std::move(handler)] {
        if (handler) handler(this);
    }));
}

TApplication::TApplication(std::unique_ptr<toolkit::App> toolkit) : toolkit_(std::move(toolkit)) {
    Application = this;
}

TApplication::~TApplication() {
    // Forms go first, while the toolkit and the global Application can still be used by their
    // destructors.
    forms_.clear();
    // A later application may have taken over the global pointer, which is then left alone.
    if (Application == this) Application = nullptr;
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    toolkit_->Run();
}

void TApplication::BeginBusy() {
    // Only the outermost pair reaches the toolkit: two nested cursors count 1, 2, 1, 0, switching
    // it on at the first step and off at the last. Each call needs its EndBusy.
    if (busy_++ == 0) toolkit_->SetBusy(true);
}

void TApplication::EndBusy() {
    if (--busy_ == 0) toolkit_->SetBusy(false);
}

void TApplication::ShowException(const Exception& error) {
    toolkit_->ShowError(Title, error.ToString());
}

void TApplication::HandleException() {
    try {
        // Rethrows the exception being handled so that it can be sorted by type here; with none in
        // flight this would end the program.
        throw;
    } catch (const Exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(text::WideString()));
    }
}

std::function<void()> TApplication::Guard(std::function<void()> handler) {
    // Nothing runs until the returned function is called, hence the extra () where a handler is
    // guarded and run on the spot.
    return [this, handler = std::move(handler)] {
        try {
            handler();
        } catch (...) {
            // Showing the error can throw too, and this second try keeps that from reaching the
            // toolkit.
            try {
                HandleException();
            } catch (...) {
                // Not even the error display works; the event is dropped.
            }
        }
    };
}
