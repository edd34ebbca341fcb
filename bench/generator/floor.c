/* The floor the generator is measured against: reads the settings file whole and writes as many
   bytes as its header has to a new file beside it, in 1 MiB writes, then renames it over OUT. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: floor INPUT OUTPUT BYTES\n");
        return 2;
    }
    const long long bytes = atoll(argv[3]);
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) {
        perror(argv[1]);
        return 2;
    }
    char* data = malloc((size_t)st.st_size + 1);
    size_t used = 0;
    ssize_t n;
    while ((n = read(in, data + used, (size_t)st.st_size + 1 - used)) > 0) {
        used += (size_t)n;
    }
    close(in);
    char temp[4096];
    snprintf(temp, sizeof temp, "%s.floor.tmp", argv[2]);
    int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || used == 0) {
        perror(temp);
        return 2;
    }
    const size_t chunk = (size_t)1 << 20;
    long long left = bytes;
    size_t at = 0;
    while (left > 0) {
        size_t want = left < (long long)chunk ? (size_t)left : chunk;
        if (want > used - at) {
            want = used - at;
        }
        if (write(out, data + at, want) != (ssize_t)want) {
            perror(temp);
            return 2;
        }
        left -= (long long)want;
        at = at + want == used ? 0 : at + want;
    }
    if (close(out) != 0 || rename(temp, argv[2]) != 0) {
        perror(argv[2]);
        return 2;
    }
    free(data);
    printf("%lld bytes\n", bytes);
    return 0;
}
