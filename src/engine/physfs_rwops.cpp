/*
 * Lets SDL read, write and seek in PhysicsFS files through its own stream type. The exported
 * functions hand a PhysicsFS handle to wrap(), which stores it in the stream and installs the four
 * callbacks that SDL calls later. Each callback fetches the handle back and passes failures on
 * through SDL's error text. Once wrapping has succeeded, the stream owns the file, and closing the
 * stream closes both.
 */
#include "engine/physfs_rwops.h"

#include <SDL/SDL.h>
#include <physfs.h>

#include <climits>

#include "engine/resource_mgr.h"

namespace {

// Valid only for streams built by wrap(): the hidden part is a union, and other kinds of stream
// keep different data there.
PHYSFS_File* handleOf(SDL_RWops* rw) {
    return static_cast<PHYSFS_File*>(rw->hidden.unknown.data1);
}

void setPhysfsError() {
    SDL_SetError("PhysicsFS error: %s", physfsLastError().c_str());
}

// PHYSFS_seek() takes only an absolute position, so each mode is first turned into one in 64 bits.
// With a length of 100, offset -10 from the end gives 90.
int rwSeek(SDL_RWops* rw, int offset, int whence) {
    PHYSFS_File* handle = handleOf(rw);
    PHYSFS_sint64 pos = 0;
    if (whence == SEEK_SET) {
        pos = offset;
    } else if (whence == SEEK_CUR) {
        const PHYSFS_sint64 current = PHYSFS_tell(handle);
        if (current == -1) {
            SDL_SetError("Can't find position in file: %s", physfsLastError().c_str());
            return -1;
        }
        if (current > INT_MAX) {
            SDL_SetError("Can't fit current file position in an int!");
            return -1;
        }
        // A seek by 0 from the current position is how SDL asks where the stream stands, so it is
        // answered without moving.
        if (offset == 0) return static_cast<int>(current);
        pos = current + offset;
    } else if (whence == SEEK_END) {
        const PHYSFS_sint64 length = PHYSFS_fileLength(handle);
        if (length == -1) {
            SDL_SetError("Can't find end of file: %s", physfsLastError().c_str());
            return -1;
        }
        if (length > INT_MAX) {
            SDL_SetError("Can't fit end-of-file position in an int!");
            return -1;
        }
        pos = length + offset;
    } else {
        SDL_SetError("Invalid 'whence' parameter.");
        return -1;
    }
    // This must come before the cast to unsigned, which would turn -1 into a huge position.
    if (pos < 0) {
        SDL_SetError("Attempt to seek past start of file.");
        return -1;
    }
    if (!PHYSFS_seek(handle, static_cast<PHYSFS_uint64>(pos))) {
        setPhysfsError();
        return -1;
    }
    return static_cast<int>(pos);
}

int rwRead(SDL_RWops* rw, void* ptr, int size, int maxnum) {
    // Besides skipping empty requests, this keeps zero out of the division below and negative
    // counts out of the unsigned product.
    if (size <= 0 || maxnum <= 0) return 0;
    PHYSFS_File* handle = handleOf(rw);
    const PHYSFS_sint64 bytes =
        PHYSFS_readBytes(handle, ptr, static_cast<PHYSFS_uint64>(size) * static_cast<PHYSFS_uint64>(maxnum));
    if (bytes < 0) {
        setPhysfsError();
        return -1;
    }
    // SDL counts whole objects, not bytes: 22 bytes read with size 4 give 5.
    const int objects = static_cast<int>(bytes / size);
    // A short count at the end of the file is normal and leaves SDL's error alone.
    if (objects < maxnum && !PHYSFS_eof(handle)) setPhysfsError();
    return objects;
}

int rwWrite(SDL_RWops* rw, const void* ptr, int size, int num) {
    if (size <= 0 || num <= 0) return 0;
    const PHYSFS_sint64 bytes = PHYSFS_writeBytes(
        handleOf(rw), ptr, static_cast<PHYSFS_uint64>(size) * static_cast<PHYSFS_uint64>(num));
    if (bytes < 0) {
        setPhysfsError();
        return -1;
    }
    const int objects = static_cast<int>(bytes / size);
    // Unlike in rwRead(), every short count is an error here, as no end of file can explain it.
    if (objects < num) setPhysfsError();
    return objects;
}

int rwClose(SDL_RWops* rw) {
    if (!PHYSFS_close(handleOf(rw))) {
        setPhysfsError();
        return -1;
    }
    SDL_FreeRW(rw);
    return 0;
}

// Accepts the null of a failed open, so the open functions need no check of their own; PhysicsFS's
// last error is then still the one from that open.
SDL_RWops* wrap(PHYSFS_File* handle) {
    if (!handle) {
        setPhysfsError();
        return nullptr;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->seek = rwSeek;
    rw->read = rwRead;
    rw->write = rwWrite;
    rw->close = rwClose;
    rw->hidden.unknown.data1 = handle;
    return rw;
}

}  // namespace

extern "C" {

// Null is caught here because no PhysicsFS call came before it, so wrap() would report an
// unrelated error. If the stream cannot be allocated, the handle remains the caller's to close.
SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle) {
    if (!handle) {
        SDL_SetError("NULL pointer passed to PHYSFSRWOPS_makeRWops().");
        return nullptr;
    }
    return wrap(handle);
}

SDL_RWops* PHYSFSRWOPS_openRead(const char* fname) {
    return wrap(PHYSFS_openRead(fname));
}
SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname) {
    return wrap(PHYSFS_openWrite(fname));
}
SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname) {
    return wrap(PHYSFS_openAppend(fname));
}
}
