// The feedback panel, mounted once in the signed-in layout.
import { defineLayout } from "../core/features/defineFeature.ts";
import { FeedbackMount } from "./BugReportModal.tsx";

export default defineLayout({ mounts: [FeedbackMount] });
