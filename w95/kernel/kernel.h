// kernel.h: shared pieces of the layer's kernel: the last-error value and the
// table of kernel object handles (files, searches).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace w95 {

void set_last_error(DWORD error);

// Anything a kernel HANDLE can stand for.
struct KernelObject {
    virtual ~KernelObject() = default;
};

// Handles are small numbers (multiples of 4, like Windows's) into a
// per-process table; every use checks the handle and the object's type.
HANDLE add_kernel_object(std::unique_ptr<KernelObject> object);
KernelObject* lookup_kernel_object(HANDLE handle);
bool close_kernel_object(HANDLE handle);

template <typename T> T* lookup_kernel_object_as(HANDLE handle) {
    return dynamic_cast<T*>(lookup_kernel_object(handle));
}

// Windows attributes of a host file (lstat: links are not followed).
DWORD host_attributes(const std::string& host_path);
bool set_host_attributes(const std::string& host_path, DWORD attributes);

} // namespace w95
