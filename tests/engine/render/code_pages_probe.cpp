// A small library for the code-pages test to load: code it runs, releases and runs again.
extern "C" __attribute__((visibility("default"))) unsigned pinwood_code_pages_probe(unsigned x) {
    unsigned h = 17;
    for (unsigned i = 0; i < x; ++i) h = h * 31 + i;
    return h;
}
