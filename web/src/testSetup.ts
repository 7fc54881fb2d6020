// Unit tests run on busy 2-core machines too: a render that waits for a debounce and
// a lazy chunk can take longer than testing-library's default second to appear.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 5_000 });
