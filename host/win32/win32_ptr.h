#pragma once

// Owners for the Windows resources the shell holds.
#include <objbase.h>
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

namespace hollowgate {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct TaskMemoryFreer {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};
// A string the callee allocated with CoTaskMemAlloc.
using TaskString = std::unique_ptr<wchar_t, TaskMemoryFreer>;

// One reference to a COM object.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    // Takes a reference of its own to an object the caller only lends.
    static ComPtr borrowed(Interface* object) {
        ComPtr pointer;
        pointer.object_ = object;
        if (object) object->AddRef();
        return pointer;
    }

    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For out-parameters: releases what is held and hands out the slot.
    Interface** put() {
        reset();
        return &object_;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    ComPtr(ComPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }

    // The same object as another of its interfaces; empty where it has none.
    template <typename Other>
    ComPtr<Other> query(const IID& iid) const {
        ComPtr<Other> other;
        if (object_) object_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

  private:
    void reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }

    Interface* object_ = nullptr;
};

}  // namespace hollowgate
