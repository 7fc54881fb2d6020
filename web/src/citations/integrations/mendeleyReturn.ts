// Back from the Mendeley consent page (the settings route in a browser, a "kestro://settings"
// link in the desktop app): complete the connection once per returned state, or say that
// it failed.
import { t } from "../../core/i18n/t.ts";
import { queryClient } from "../../core/api/queryClient.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { completeMendeley } from "../citationsApi.ts";
import { errorMessage } from "../queries.ts";
import { claimMendeleyState } from "./referenceManagerRules.ts";

export function handleMendeleyReturn(params: URLSearchParams): void {
  const state = params.get("mendeley_state");
  if (state && claimMendeleyState(state)) {
    completeMendeley(state)
      .then(() => queryClient.invalidateQueries({ queryKey: queryKeys.referenceManagers.connections }))
      .catch((error: unknown) => showErrorToast({ title: t("settings.integrations.connect_failed"), message: errorMessage(error) }));
  }
  if (params.get("integrations") === "mendeley_failed") {
    showErrorToast({ title: t("settings.integrations.connect_failed"), message: t("settings.integrations.mendeley_refused") });
  }
}
