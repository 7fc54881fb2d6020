// Every area of the stand-in registers its routes here.
import type { StandIn } from "../standin.ts";
import { registerFlags } from "./flags.ts";
import { registerHealth } from "./health.ts";
import { registerIdentity } from "./identity.ts";
import { registerDocuments } from "./documents.ts";
import { registerOverlay } from "./overlay.ts";
import { registerAssistant } from "./assistant.ts";
import { registerUpdates } from "./updates.ts";
import { registerBilling } from "./billing.ts";
import { registerAccount } from "./account.ts";
import { registerRegistration } from "./registration.ts";
import { registerCheckout } from "./checkout.ts";
import { registerGrammar } from "./grammar.ts";
import { registerOnboarding } from "./onboarding.ts";
import { registerUsers } from "./users.ts";
import { registerChecklist } from "./checklist.ts";
import { registerCitations } from "./citations.ts";
import { registerResearch } from "./research.ts";
import { registerReferenceManagers } from "./referenceManagers.ts";
import { registerAuthorship } from "./authorship.ts";

export function registerAreas(app: StandIn): void {
  registerHealth(app);
  registerIdentity(app);
  registerFlags(app);
  registerDocuments(app);
  registerOverlay(app);
  registerAssistant(app);
  registerUpdates(app);
  registerBilling(app);
  registerAccount(app);
  registerRegistration(app);
  registerCheckout(app);
  registerGrammar(app);
  registerUsers(app);
  registerOnboarding(app);
  registerChecklist(app);
  registerCitations(app);
  registerResearch(app);
  registerReferenceManagers(app);
  registerAuthorship(app);
}
