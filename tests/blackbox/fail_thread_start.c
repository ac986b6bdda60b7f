/* Preloaded into the program by a black-box test: while the file named by
   HALVANE_FAIL_THREADS_FLAG exists, every thread start fails as it does on a
   system out of threads. Root ignores RLIMIT_NPROC, so no limit can do it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  const char* flag = getenv("HALVANE_FAIL_THREADS_FLAG");
  if (flag != NULL && access(flag, F_OK) == 0) return EAGAIN;
  create_fn real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  if (real == NULL) return EAGAIN;
  return real(thread, attr, start, arg);
}
